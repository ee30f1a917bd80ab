#include "ansi/color_selection.h"

namespace tavik {
}  // namespace tavik
