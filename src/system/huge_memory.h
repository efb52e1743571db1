// Large, long-lived objects in memory of their own, backed by huge pages where the system offers
// them. The map store is touched all over at every New Map; mapped in 4 KB pages its first touch
// alone costs thousands of page faults, more than generating the map.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace orvane {

// A zeroed block of at least `size` bytes, aligned to 2 MB; throws std::bad_alloc. Its pages take
// no memory until they are first touched.
void* AllocateHugeBlock(std::size_t size);
// Frees a block of `size` bytes from AllocateHugeBlock.
void FreeHugeBlock(void* block, std::size_t size) noexcept;
// Gives the block's memory back to the system: it reads as zero again and takes no memory until
// touched. Clearing a large block this way costs no time up front.
void ReleaseHugeBlockPages(void* block, std::size_t size) noexcept;

template <class T>
struct THugeDelete {
  void operator()(T* object) const noexcept {
    object->~T();
    FreeHugeBlock(object, sizeof(T));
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
    FreeHugeBlock(block, sizeof(T));
    throw;
  }
}

// A fixed number of value-initialised elements in a huge block of their own: scratch space of a
// megabyte or more that one operation fills and reads all over.
template <class T>
class THugeArray {
 public:
  explicit THugeArray(std::size_t size)
      : data_(static_cast<T*>(AllocateHugeBlock(size * sizeof(T)))), size_(size) {
    std::uninitialized_value_construct_n(data_, size_);
  }
  ~THugeArray() {
    std::destroy_n(data_, size_);
    FreeHugeBlock(data_, size_ * sizeof(T));
  }
  THugeArray(const THugeArray&) = delete;
  THugeArray& operator=(const THugeArray&) = delete;

  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  T* data_;
  std::size_t size_;
};

// An allocator that puts blocks of a megabyte or more in huge blocks of their own, for the
// scratch planes of a pass that touches them all over, and smaller ones on the heap.
template <class T>
struct THugeAllocator {
  using value_type = T;
  static constexpr std::size_t HugeFrom = std::size_t{1} << 20;

  THugeAllocator() = default;
  template <class U>
  THugeAllocator(const THugeAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n * sizeof(T) >= HugeFrom) return static_cast<T*>(AllocateHugeBlock(n * sizeof(T)));
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n * sizeof(T) >= HugeFrom)
      FreeHugeBlock(p, n * sizeof(T));
    else
      std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  friend bool operator==(const THugeAllocator&, const THugeAllocator<U>&) noexcept {
    return true;
  }
};

}  // namespace orvane
