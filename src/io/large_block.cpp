#include "io/large_block.hpp"

#include <sys/mman.h>

#include <new>

LargeBlock::LargeBlock(std::size_t size) : size_(size) {
  // A huge page backs only a whole aligned 2 MiB of the range: one huge page more of
  // address space (never touched) lets the bytes begin on a boundary.
  if (size > SIZE_MAX - HUGE_PAGE) {
    throw std::bad_alloc();
  }
  length_ = size + HUGE_PAGE;
  mapping_ = ::mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping_ == MAP_FAILED) {
    mapping_ = nullptr;
    throw std::bad_alloc();
  }
  const auto at = reinterpret_cast<std::uintptr_t>(mapping_);
  data_ = static_cast<std::uint8_t*>(mapping_) + ((HUGE_PAGE - at % HUGE_PAGE) % HUGE_PAGE);
#ifdef MADV_HUGEPAGE
  // Advice only: without huge pages the block is as any other.
  ::madvise(data_, size_, MADV_HUGEPAGE);
#endif
}

LargeBlock::LargeBlock(LargeBlock&& other) noexcept
    : mapping_(other.mapping_), length_(other.length_), data_(other.data_), size_(other.size_) {
  other.mapping_ = nullptr;
}

LargeBlock::~LargeBlock() {
  if (mapping_ != nullptr) {
    ::munmap(mapping_, length_);
  }
}
