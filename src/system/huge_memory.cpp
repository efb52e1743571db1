#include "system/huge_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace orvane {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t Rounded(std::size_t size) { return (size + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

// Mapped straight from the system: the pages come zero-filled and cost nothing until first
// touched, and the block is aligned to a huge page by mapping one huge page more and trimming.
void* AllocateHugeBlock(std::size_t size) {
  const std::size_t rounded = Rounded(size == 0 ? 1 : size);
  void* mapped = mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) munmap(mapped, aligned - start);
  const std::uintptr_t end = start + rounded + kHugePage;
  if (end > aligned + rounded)
    munmap(reinterpret_cast<void*>(aligned + rounded), end - (aligned + rounded));
  void* block = reinterpret_cast<void*>(aligned);
  // Only advice: where huge pages are not available the block simply stays in small pages.
  (void)madvise(block, rounded, MADV_HUGEPAGE);
  return block;
}

void FreeHugeBlock(void* block, std::size_t size) noexcept {
  if (block != nullptr) munmap(block, Rounded(size == 0 ? 1 : size));
}

void ReleaseHugeBlockPages(void* block, std::size_t size) noexcept {
  // Private anonymous memory given back reads as zero again at the next touch.
  if (block != nullptr) (void)madvise(block, Rounded(size == 0 ? 1 : size), MADV_DONTNEED);
}

}  // namespace orvane
