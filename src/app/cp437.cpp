#include "app/cp437.h"

namespace tavik {
}  // namespace tavik
