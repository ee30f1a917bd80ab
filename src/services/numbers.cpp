#include "services/numbers.h"

namespace tavik {
}  // namespace tavik
