#include "app/memory_reserve.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace tavik {

namespace {

// The reserve of the MemoryReserve alive, for the new-handler, which can reach
// nothing else.
void* memoryReserve = nullptr;
constexpr std::size_t kReserveSize = 64 * 1024;

void giveBackTheReserve() {
  std::free(memoryReserve);
  memoryReserve = nullptr;
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
}

}  // namespace

MemoryReserve::MemoryReserve() {
  memoryReserve = std::malloc(kReserveSize);
  if (memoryReserve != nullptr) std::set_new_handler(giveBackTheReserve);
}

bool MemoryReserve::held() const { return memoryReserve != nullptr; }

MemoryReserve::~MemoryReserve() {
  std::set_new_handler(nullptr);
  std::free(memoryReserve);
  memoryReserve = nullptr;
}

}  // namespace tavik
