// Large, long-lived objects in memory of their own, backed by huge pages where the system offers
// them. The map store is touched all over at every New Map; mapped in 4 KB pages its first touch
// alone costs thousands of page faults, more than generating the map.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace orvane {

// A zeroed block of at least `size` bytes, aligned to 2 MB; throws std::bad_alloc.
void* AllocateHugeBlock(std::size_t size);
void FreeHugeBlock(void* block) noexcept;

template <class T>
struct THugeDelete {
  void operator()(T* object) const noexcept {
    object->~T();
    FreeHugeBlock(object);
  }
};

template <class T>
using THugePtr = std::unique_ptr<T, THugeDelete<T>>;

// A value-initialised T in a huge block of its own.
template <class T>
THugePtr<T> MakeHuge() {
  void* block = AllocateHugeBlock(sizeof(T));
  try {
    return THugePtr<T>(new (block) T{});
  } catch (...) {
    FreeHugeBlock(block);
    throw;
  }
}

}  // namespace orvane
