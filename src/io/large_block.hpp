// Memory for the loader's large table buffers: anonymous memory placed on a 2 MiB boundary
// and marked for the kernel's huge pages, so that filling 16 MiB of tables costs a few
// page faults instead of 4,096 (a third of the time of a large file's report).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

class LargeBlock {
 public:
  static constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
  // Blocks of at least a huge page are worth one. Where AddressSanitizer watches the
  // heap, the heap keeps them all, for the red zones that catch a read past a buffer.
#if defined(__SANITIZE_ADDRESS__)
  static constexpr bool USED = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  static constexpr bool USED = false;
#else
  static constexpr bool USED = true;
#endif
#else
  static constexpr bool USED = true;
#endif

  // `size` bytes, zero until written. Throws std::bad_alloc.
  explicit LargeBlock(std::size_t size);
  LargeBlock(LargeBlock&& other) noexcept;
  LargeBlock(const LargeBlock&) = delete;
  LargeBlock& operator=(const LargeBlock&) = delete;
  LargeBlock& operator=(LargeBlock&&) = delete;
  ~LargeBlock();

  // Where the bytes stay as long as the block, however the block is moved.
  std::span<std::uint8_t> bytes() const {
    return {data_, size_};
  }

 private:
  void* mapping_ = nullptr;
  std::size_t length_ = 0;  // of the mapping: the bytes and the room to align them
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};
