#include "bbs/work_file.h"

namespace tavik {
}  // namespace tavik
