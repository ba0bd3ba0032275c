// Anonymous private mappings: the kernel hands them out zero-filled.
#include "platform/memory_block.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace trimscribe {

// The source is left null with size 0, so its destructor unmaps nothing and each mapping keeps one
// owner.
MemoryBlock::MemoryBlock(MemoryBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MemoryBlock& MemoryBlock::operator=(MemoryBlock&& other) noexcept {
  // Without this check, self-assignment would unmap the memory and keep pointing at it.
  if (this != &other) {
    if (data_ != nullptr)
      munmap(data_, size_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

MemoryBlock::~MemoryBlock() {
  if (data_ != nullptr)
    munmap(data_, size_);
}

std::string SystemErrorText(int error) {
  std::string text = std::strerror(error);
  const auto last = text.find_last_not_of(" \r\n.");
  // "Denied.\r\n" becomes "Denied"; text made only of trimmed characters becomes empty.
  text.erase(last == std::string::npos ? 0 : last + 1);
  return text;
}

bool AllocateBlock(std::size_t size, MemoryBlock& block, std::string& message) {
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure as MAP_FAILED, not null; a size of 0 ends up here too.
  if (data == MAP_FAILED) {
    message = "Memory Allocation Failure: " + SystemErrorText(errno);
    return false;
  }
  // Frees the block's earlier mapping only now, so a failed allocation leaves it intact.
  block = MemoryBlock();
  block.data_ = data;
  block.size_ = size;
  return true;
}

bool ReleaseBlock(MemoryBlock& block, std::string& message) {
  if (block.data_ == nullptr)
    return true;
  if (munmap(block.data_, block.size_) != 0) {
    message = "Memory Free failed " + SystemErrorText(errno);
    return false;
  }
  // Cleared so the destructor cannot unmap an address range that may since have been reused.
  block.data_ = nullptr;
  block.size_ = 0;
  return true;
}

}  // namespace trimscribe
