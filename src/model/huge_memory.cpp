#include "model/huge_memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace orvane {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}  // namespace

void* AllocateHugeBlock(std::size_t size) {
  const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
  void* block = std::aligned_alloc(kHugePage, rounded);
  if (block == nullptr) throw std::bad_alloc();
  // Only advice: where huge pages are not available the block simply stays in small pages.
  (void)madvise(block, rounded, MADV_HUGEPAGE);
  return block;
}

void FreeHugeBlock(void* block) noexcept { std::free(block); }

}  // namespace orvane
