#pragma once

namespace tavik {
}  // namespace tavik
