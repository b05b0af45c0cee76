// Growable text buffers: exact growth, the terminator convention, refused
// counts and failed allocations.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "trace/buffer.h"

namespace {

bool g_failRealloc = false;
void TestFree(void *block) { free(block); }
void *TestRealloc(void *block, size_t bytes) { return g_failRealloc ? nullptr : realloc(block, bytes); }

class TestBuffer : public CBaseBuffer {
 public:
  TestBuffer() : CBaseBuffer(TestFree, TestRealloc) {}
};

std::string Text(const CBaseBuffer &b) { return std::string(reinterpret_cast<const char *>(b.Data()), b.Length()); }

TEST(Buffer, ReserveGrowsToExactlyTheSizeAskedAndNeverShrinks) {
  CBuffer b;
  ASSERT_TRUE(b.Reserve(16));
  EXPECT_TRUE(b.Reserve(10));
  EXPECT_EQ(b.Capacity(), 16);
  EXPECT_TRUE(b.Reserve(20));
  EXPECT_EQ(b.Capacity(), 20);
  EXPECT_FALSE(b.Reserve(-1));
  EXPECT_EQ(b.Capacity(), 20);
  b.ReleaseStorage();
  EXPECT_EQ(b.Data(), nullptr);
  EXPECT_EQ(b.Capacity(), 0);
}

TEST(Buffer, FormattedTextKeepsExactlyOneTerminator) {
  CBuffer b;
  ASSERT_EQ(b.Format("%s%d", "abc", 42), S_OK);
  EXPECT_EQ(b.Length(), 6);
  EXPECT_EQ(b.Data()[5], 0);
  ASSERT_EQ(b.AppendFormat("-%c", 'x'), S_OK);
  EXPECT_EQ(Text(b), std::string("abc42-x\0", 8));
  ASSERT_EQ(b.AppendTextChar('!'), S_OK);
  EXPECT_EQ(Text(b), std::string("abc42-x!\0", 9));

  CBuffer other;
  ASSERT_EQ(other.Format("end"), S_OK);
  ASSERT_EQ(b.AppendBuffer(other), S_OK);
  EXPECT_EQ(Text(b), std::string("abc42-x!end\0", 12)) << "no second NUL";
  b.DropTerminator();
  EXPECT_EQ(b.Length(), 11);
  ASSERT_EQ(b.Terminate(), S_OK);
  ASSERT_EQ(b.AppendBytes("\0\0", 2), S_OK);
  b.TrimNuls();
  EXPECT_EQ(Text(b), "abc42-x!end");
}

TEST(Buffer, AssignWithoutSourceGivesZeros) {
  CBuffer b;
  ASSERT_EQ(b.Assign("xxxxxxxx", 8), S_OK);
  ASSERT_EQ(b.Assign(nullptr, 8), S_OK);
  EXPECT_EQ(Text(b), std::string(8, '\0'));
}

TEST(Buffer, NegativeAndOverflowingCountsAreRefused) {
  CBuffer b;
  ASSERT_EQ(b.Assign("abc", 3), S_OK);
  EXPECT_EQ(b.Assign("abc", -1), E_INVALIDARG);
  EXPECT_EQ(b.AppendBytes("abc", -3), E_INVALIDARG);
  EXPECT_EQ(b.AppendBytes("abc", INT_MAX - 1), E_INVALIDARG) << "length + count overflows";
  EXPECT_EQ(b.ReserveMore(-1), E_INVALIDARG);
  EXPECT_EQ(b.ReserveMore(INT_MAX), E_INVALIDARG);
  BYTE *end = nullptr;
  EXPECT_EQ(b.GetAppendPointer(&end, -5), E_INVALIDARG);
  EXPECT_EQ(b.AppendWide(L"x", 0, CP_ACP), E_INVALIDARG);
  EXPECT_EQ(b.AppendWide(L"x", 0x40000000, CP_ACP), E_INVALIDARG) << "twice the count is not a positive LONG";
  EXPECT_EQ(Text(b), "abc");
  ASSERT_EQ(b.GetAppendPointer(&end, 5), S_OK);
  EXPECT_EQ(end, b.Data() + 3);
  EXPECT_GE(b.Capacity(), 8);
}

TEST(Buffer, FailedAllocationLeavesTheBytesAsTheyWere) {
  TestBuffer b;
  ASSERT_EQ(b.Format("abc"), S_OK);
  g_failRealloc = true;
  EXPECT_EQ(b.AppendBytes("defgh", 5), E_OUTOFMEMORY);
  EXPECT_EQ(b.AppendFormat("%s", "longer than the room"), E_OUTOFMEMORY);
  const BYTE *data = reinterpret_cast<const BYTE *>("xyz");
  LONG count = 3;
  EXPECT_EQ(b.AppendAndGet(&data, &count), E_OUTOFMEMORY);
  EXPECT_EQ(count, 3);
  g_failRealloc = false;
  // The terminator-keeping call had dropped the final NUL before it failed.
  EXPECT_EQ(Text(b), "abc");
  ASSERT_EQ(b.AppendAndGet(&data, &count), S_OK);
  EXPECT_EQ(data, b.Data());
  EXPECT_EQ(count, 6);
}

TEST(Buffer, SwapExchangesContentsButNotStorageFunctions) {
  CBuffer a;
  TestBuffer b;
  ASSERT_EQ(a.Format("first"), S_OK);
  ASSERT_EQ(b.Format("second"), S_OK);
  EXPECT_EQ(a.Swap(static_cast<CBuffer *>(nullptr)), E_POINTER);
  ASSERT_EQ(a.Swap(&b), S_OK);
  EXPECT_STREQ(reinterpret_cast<const char *>(a.Data()), "second");
  EXPECT_STREQ(reinterpret_cast<const char *>(b.Data()), "first");
  // b still grows through its own functions.
  g_failRealloc = true;
  EXPECT_EQ(b.AppendBytes("more", 4), E_OUTOFMEMORY);
  g_failRealloc = false;
}

TEST(Buffer, SecondaryBufferIsOwnedAndSwappedAlong) {
  CBuffer a, b;
  ASSERT_EQ(a.SetSecondary("aux", 3), S_OK);
  const BYTE *data = nullptr;
  LONG length = -1;
  b.GetSecondary(&data, &length);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(length, 0);
  ASSERT_EQ(a.Swap(&b), S_OK);
  b.GetSecondary(&data, &length);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(data), length), "aux");
  ASSERT_EQ(b.SetSecondary(nullptr, 0), S_OK);
  b.GetSecondary(&data, &length);
  EXPECT_EQ(data, nullptr);
}

TEST(Buffer, WideTextConvertsWithItsTerminator) {
  CBuffer b;
  ASSERT_EQ(b.Format("ab"), S_OK);
  ASSERT_EQ(b.AppendWide(L"cd", -1, CP_ACP), S_OK);
  EXPECT_EQ(Text(b), std::string("abcd\0", 5));
  ASSERT_EQ(b.AppendWide(L"ef", 2, CP_ACP), S_OK);
  EXPECT_EQ(Text(b), std::string("abcdef\0", 7)) << "a NUL is added when the count leaves it out";
  // Three UTF-8 bytes for one wide character: more than the two reserved per character.
  ASSERT_EQ(b.AssignWide(L"\u20ac\u20ac", -1, CP_UTF8), S_OK);
  EXPECT_EQ(Text(b), std::string("\xE2\x82\xAC\xE2\x82\xAC\0", 7));

  WCHAR wide[8] = {};
  ASSERT_EQ(b.ToWide(wide, 8, CP_UTF8), S_OK);
  EXPECT_STREQ(wide, L"\u20ac\u20ac");
  EXPECT_EQ(b.ToWide(wide, 1, CP_UTF8), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
}

// A reallocation that always moves the block and leaves the old one, poisoned,
// in place until the test ends: a copy that reads the old block reads poison.
std::vector<void *> g_oldBlocks;
std::map<void *, size_t> g_blockSizes;
void *MovingRealloc(void *block, size_t bytes) {
  void *grown = malloc(bytes);
  if (grown == nullptr) return nullptr;
  if (block != nullptr) {
    const size_t old = g_blockSizes[block];
    memcpy(grown, block, old < bytes ? old : bytes);
    memset(block, '#', old);
    g_oldBlocks.push_back(block);
  }
  g_blockSizes[grown] = bytes;
  return grown;
}

class MovingBuffer : public CBaseBuffer {
 public:
  MovingBuffer() : CBaseBuffer(TestFree, MovingRealloc) {}
};

TEST(Buffer, AppendingItsOwnBytesSurvivesTheMoveOfItsStorage) {
  {
    MovingBuffer b;
    ASSERT_EQ(b.Assign("abcd", 4), S_OK);
    ASSERT_EQ(b.AppendBytes(b.Data() + 1, 3), S_OK);
    EXPECT_EQ(Text(b), "abcdbcd");
    ASSERT_EQ(b.Format("xy"), S_OK);
    ASSERT_EQ(b.AppendBuffer(b), S_OK);
    EXPECT_EQ(Text(b), std::string("xyxy\0", 5));
  }
  for (void *block : g_oldBlocks) free(block);
  g_oldBlocks.clear();
  g_blockSizes.clear();
}

TEST(Buffer, HeapBuffersLiveOnTheProcessHeap) {
  CHeapBuffer *b = new CHeapBuffer;
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->AppendBytes("pending", 7), S_OK);
  EXPECT_EQ(Text(*b), "pending");
  CBaseBuffer *base = b;
  delete base;  // the deleting destructor frees the object and its storage on the process heap
}

}  // namespace
