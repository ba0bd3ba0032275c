// A zero-filled block of memory from the operating system, released when its
// owner goes away. Failures carry the system's text for the user.
#pragma once

#include <cstddef>
#include <string>

namespace trimscribe {

class MemoryBlock {
 public:
  MemoryBlock() = default;
  MemoryBlock(const MemoryBlock&) = delete;
  MemoryBlock& operator=(const MemoryBlock&) = delete;
  MemoryBlock(MemoryBlock&& other) noexcept;
  MemoryBlock& operator=(MemoryBlock&& other) noexcept;
  ~MemoryBlock();

  void* data() const { return data_; }
  std::size_t size() const { return size_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  friend bool AllocateBlock(std::size_t, MemoryBlock&, std::string&);
  friend bool ReleaseBlock(MemoryBlock&, std::string&);
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

// On success fills `block` and returns true; otherwise sets `message` to
// "Memory Allocation Failure: " and the system's text, and returns false.
bool AllocateBlock(std::size_t size, MemoryBlock& block, std::string& message);

// Returns the block to the system; on failure sets `message` to
// "Memory Free failed " and the system's text, and returns false.
bool ReleaseBlock(MemoryBlock& block, std::string& message);

// The system's text for an error number, without trailing blanks, line breaks
// and full stops.
std::string SystemErrorText(int error);

}  // namespace trimscribe
