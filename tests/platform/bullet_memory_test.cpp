// Bullet's memory as the physics system hands it out: aligned as asked, and zeroed every
// time, a reused block too (Bullet's own allocator zeroes, and parts of Bullet read fields
// they never wrote).
#include <gtest/gtest.h>

#include <LinearMath/btAlignedAllocator.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

bool zeroed(const void* p, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

TEST(BulletMemory, BlocksComeAlignedAndZeroedAlsoWhenReused) {
  struct Case {
    size_t size;
    int alignment;
  };
  // Kept sizes, the largest kept one, one past it, and an alignment wider than the header.
  const std::vector<Case> cases{{1, 16}, {48, 16}, {64, 16}, {256, 16}, {257, 16}, {4000, 16}, {100, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " alignment " << c.alignment);
    for (int round = 0; round < 3; ++round) {
      void* p = btAlignedAlloc(c.size, c.alignment);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % static_cast<uintptr_t>(c.alignment), 0u);
      EXPECT_TRUE(zeroed(p, c.size));
      std::memset(p, 0xab, c.size);  // the next round may be handed this block again
      btAlignedFree(p);
    }
  }
  btAlignedFree(nullptr);
}

}  // namespace
