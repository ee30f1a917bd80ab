#include "app/renderer.h"

namespace tavik {
}  // namespace tavik
