#include "services/text_files.h"

namespace tavik {
}  // namespace tavik
