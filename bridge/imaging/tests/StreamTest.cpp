/*
 * Pins down the cursor, size and failure rules of the memory streams. FileStream works on a block
 * owned by the caller, MemoStream on a buffer of its own with a fixed capacity, and IO_Substream
 * on a window that moves the cursor of its base stream. The tests share one contract: a transfer
 * that does not fit is refused whole and leaves cursor and size as they were. copyTo is the
 * exception, since it works in chunks and keeps those already written.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imaging/IO_Stream.h"
#include "imaging/ImagingResult.h"

using namespace imaging;

namespace {

struct Block {
    std::uint8_t bytes[32] = {};
    std::uint32_t size = sizeof bytes;
};

}  // namespace

TEST(FileStream, CreateGrowsSizeOnlyPastTheEnd)
{
    Block b;
    FileStream s;
    // With true the block counts as empty room and the size starts at 0; with false its 32 bytes
    // are existing content.
    s.open(b.bytes, &b.size, true);
    EXPECT_EQ(s.size(), 0u);
    const std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(s.writeByte(8, data), kOK);
    EXPECT_EQ(s.size(), 8u);
    s.movePosition(2);
    ASSERT_EQ(s.writeByte(4, data), kOK);  // wholly inside
    EXPECT_EQ(s.size(), 8u);
    // 6 + 4 = 10 passes the old end at 8, so the size follows the cursor; the write before ended
    // at 2 + 4 = 6 and changed nothing.
    s.movePosition(6);
    ASSERT_EQ(s.writeByte(4, data), kOK);  // starts inside, runs past the end
    EXPECT_EQ(s.size(), 10u);
}

TEST(FileStream, ReadsAndWritesStayInsideTheBlock)
{
    Block b;
    FileStream s;
    s.open(b.bytes, &b.size, false);
    EXPECT_EQ(s.size(), 32u);
    std::uint8_t out[8];
    s.movePosition(30);
    // 30 + 4 = 34 exceeds 32. The two bytes that do exist are not consumed either.
    EXPECT_EQ(s.readByte(4, out), kBadArgument);
    EXPECT_EQ(s.position(), 30u);
    s.movePosition(0xFFFFFFF0u);  // a cursor far past the end: reads fail, nothing is touched
    EXPECT_EQ(s.readByte(1, out), kBadArgument);
    EXPECT_EQ(s.writeByte(1, out), kNoRoom);
    s.movePosition(28);
    EXPECT_EQ(s.writeByte(8, out), kNoRoom);
    EXPECT_EQ(s.position(), 28u);
}

TEST(IO_Substream, WindowSharesTheBaseCursor)
{
    Block b;
    FileStream base;
    base.open(b.bytes, &b.size, false);
    IO_Substream window(base, 12);
    // The window starts at 12, so base position 20 is window position 8, and the window's size is
    // 32 - 12 = 20.
    base.movePosition(20);
    EXPECT_EQ(window.position(), 8u);
    window.movePosition(0);
    EXPECT_EQ(base.position(), 12u);
    EXPECT_EQ(window.size(), 20u);
    IO_Substream beyond(base, 40);
    EXPECT_EQ(beyond.size(), 0u);
    // 40 + 0xFFFFFFF0 is 24 in 32-bit arithmetic, a position inside the 32-byte block.
    beyond.movePosition(0xFFFFFFF0u);  // the sum does not wrap into the data
    std::uint8_t out;
    EXPECT_EQ(beyond.readByte(1, &out), kBadArgument);
}

TEST(MemoStream, FailuresLeaveTheStreamUnchanged)
{
    MemoStream s;
    ASSERT_EQ(s.initialize(4), kOK);
    const std::uint8_t data[6] = {9, 8, 7, 6, 5, 4};
    ASSERT_EQ(s.writeByte(3, data), kOK);
    std::uint8_t out[6];
    EXPECT_EQ(s.readByte(1, out), kBadArgument);  // cursor == size
    EXPECT_EQ(s.writeByte(2, data), kNoRoom);
    EXPECT_EQ(s.position(), 3u);
    EXPECT_EQ(s.size(), 3u);
    // empty() resets cursor and size but keeps the buffer, so 4 bytes fit again; after release()
    // not even one does.
    s.empty();
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(s.capacity(), 4u);
    EXPECT_EQ(s.writeByte(4, data), kOK);
    s.release();
    s.movePosition(0);
    EXPECT_EQ(s.readByte(1, out), kBadArgument);
    EXPECT_EQ(s.writeByte(1, data), kNoRoom);
}

TEST(MemoStream, FromAndToRefuseMoreThanTheCapacity)
{
    MemoStream s;
    ASSERT_EQ(s.initialize(4), kOK);
    const std::uint8_t data[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(s.from(2, data), kOK);
    EXPECT_EQ(s.from(5, data), kNoRoom);  // not cut at 4
    EXPECT_EQ(s.size(), 2u);
    EXPECT_EQ(s.position(), 2u);
    std::uint8_t out[5] = {};
    EXPECT_EQ(s.to(5, out), kBadArgument);
    ASSERT_EQ(s.to(2, out), kOK);
    EXPECT_EQ(out[1], 2);
}

TEST(IO_Stream, CopyToUsesChunksAndReportsTheFirstFailure)
{
    std::vector<std::uint8_t> source(40000);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = std::uint8_t(i * 7);
    std::uint32_t size = std::uint32_t(source.size());
    FileStream from;
    from.open(source.data(), &size, false);
    MemoStream to;
    ASSERT_EQ(to.initialize(size), kOK);
    EXPECT_EQ(from.copyTo(to, 0), kOK);
    EXPECT_EQ(from.position(), 0u);
    EXPECT_EQ(to.size(), 0u);
    // From 100 on, 39900 bytes remain: two chunks of 16384 and a rest of 7132.
    from.movePosition(100);
    ASSERT_EQ(from.copyTo(to), kOK);
    ASSERT_EQ(to.size(), 39900u);
    EXPECT_EQ(std::memcmp(to.block(), source.data() + 100, 39900), 0);

    MemoStream small;
    ASSERT_EQ(small.initialize(20000), kOK);
    from.movePosition(0);
    // After one chunk of 16384 the second would need 32768 bytes, but the capacity is 20000.
    EXPECT_EQ(from.copyTo(small), kNoRoom);
    EXPECT_EQ(small.size(), 16384u);  // the first chunk stays written
    from.movePosition(39000);
    // Just 1000 source bytes remain behind 39000, so the failure is the reader's code and not
    // kNoRoom.
    EXPECT_EQ(from.copyTo(small, 5000), kBadArgument);
}
