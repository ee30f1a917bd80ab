#include "services/console.h"

namespace tavik {
}  // namespace tavik
