#pragma once
// Memory held back from the start of a run, for the end of a run that runs
// out of it: the report still finds room.

namespace tavik {

// While one exists, an allocation that fails gives it back before
// std::bad_alloc is thrown, so that the exception, the unwinding and the fatal
// report "Out of string space" find room. One at a time.
class MemoryReserve {
 public:
  MemoryReserve();
  ~MemoryReserve();
  MemoryReserve(const MemoryReserve&) = delete;
  MemoryReserve& operator=(const MemoryReserve&) = delete;
  // False when there was no memory for it: the run cannot go on.
  bool held() const;
};

}  // namespace tavik
