#include "bbs/display_file.h"

namespace tavik {
}  // namespace tavik
