#include "ansi/control_sequence.h"

namespace tavik {
}  // namespace tavik
