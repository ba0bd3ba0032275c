/*
 * Allocates a block, reads every byte and releases it, then asks for an impossible size to see the
 * failure reported as text.
 */
#include "platform/memory_block.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

namespace trimscribe {
namespace {

TEST(MemoryBlock, AllocatesZeroFilledAndReleases) {
  MemoryBlock block;
  std::string message;
  ASSERT_TRUE(AllocateBlock(7920, block, message));
  ASSERT_TRUE(block);
  const auto* bytes = static_cast<const unsigned char*>(block.data());
  for (std::size_t i = 0; i < 7920; ++i)
    ASSERT_EQ(bytes[i], 0) << i;
  EXPECT_TRUE(ReleaseBlock(block, message));
  EXPECT_FALSE(block);
  EXPECT_TRUE(message.empty());
}

TEST(MemoryBlock, RefusedSizeGivesTheSystemText) {
  MemoryBlock block;
  std::string message;
  // Cleared so that an errno left by earlier code can't supply the expected text.
  errno = 0;
  // This is the largest multiple of 4096, so rounding up to 4 KiB pages can't wrap it to a small
  // size.
  ASSERT_FALSE(AllocateBlock(std::numeric_limits<std::size_t>::max() - 4095, block, message));
  EXPECT_FALSE(block);
  EXPECT_EQ(message, "Memory Allocation Failure: " + SystemErrorText(ENOMEM));
  EXPECT_EQ(SystemErrorText(ENOMEM), "Cannot allocate memory");
}

TEST(MemoryBlock, ErrorTextLosesTrailingBlanksBreaksAndFullStops) {
  for (int error = 1; error < 134; ++error) {
    const std::string text = SystemErrorText(error);
    // Stops here on empty text, because back() on an empty string is undefined.
    ASSERT_FALSE(text.empty());
    const char last = text.back();
    EXPECT_TRUE(last != ' ' && last != '.' && last != '\n' && last != '\r') << text;
  }
}

}  // namespace
}  // namespace trimscribe
