#include "ansi/line_scan.h"

namespace tavik {
}  // namespace tavik
