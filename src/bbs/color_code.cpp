#include "bbs/color_code.h"

namespace tavik {
}  // namespace tavik
