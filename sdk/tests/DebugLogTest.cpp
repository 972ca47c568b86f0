// The rotating debug log and the debug-log entry points.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "DebugLog/CDebugLogMac.h"
#include "host/Bundle.h"
#include "sdk/RSDKAPI.h"
#include "testsupport/TempDir.h"

namespace {

// Checks that the plain debug-log entry points just return 1, and that a CDebugLogMac given a
// bundle writes a header, stamped lines and memory dumps and moves to a new file at its size
// limit. The print helper turns a variadic call into the va_list that PrintFormat takes. The
// second test runs two loggers in turn over one temporary bundle, so the second one starts with
// the first one's file already in the folder.
void print(CDebugLogMac& log, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    log.PrintFormat(format, ap);
    va_end(ap);
}

}  // namespace

TEST(DebugLog, EntryPointsWriteNothing)
{
    EXPECT_EQ(DEBUG_StartLog(nullptr), 1);
    EXPECT_EQ(DEBUG_LOG_PRINTF("<-- Init(%d) return %d\n", 1, 0), 1);
    EXPECT_EQ(DEBUG_LOG_WRITE_DATA("abc", 3), 1);
    EXPECT_EQ(DEBUG_SaveBinary(), 1);
    DEBUG_EndLog();
}

TEST(DebugLog, WritesHeaderLinesAndDumpsAndRotates)
{
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.file("X.bundle/Contents/Resources"));
    host::Bundle* bundle = host::Bundle::open(dir.file("X.bundle"));
    ASSERT_NE(bundle, nullptr);
    const std::string folder = bundle->resourcesPath() + "/";
    {
        CDebugLogMac log(bundle);
        ASSERT_TRUE(log.LOG_Start(false));
        EXPECT_EQ(log.LogPath(), folder + "ModelCommonAPILog.txt");
        print(log, "--> Close(hCamera=%08xh)", 0x1234);
        // 18 bytes give one full row of 16 and a short row of two. In the text column 0x00, 0x80
        // and 0x0A appear as dots, while 0x7F comes through as itself.
        const unsigned char bytes[18] = {'A', 'B', 0x00, 0x7F, 0x80, 'z', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x41, 0x0A};
        log.PrintMemory(bytes, sizeof bytes);
        log.LOG_End();
        std::string text = testsupport::readFile(log.LogPath());
        const std::string slashes(112, '/');
        EXPECT_EQ(text.find("\n" + slashes + "\n//\n//    File index = 1\n//    Model common SDK debug log file\n//\n" +
                            slashes + "\n\n[Now time]\n           [Thread ID (Low uint16)]\n\n"),
                  0u);
        // "[YYYY/MM/DD hh:mm:ss.sss] [16 hex digits of the thread] text"
        auto message = text.find("--> Close");
        ASSERT_NE(message, std::string::npos);
        // Goes back from the message to the newline before it, so at + 1 is the start of the
        // stamped line.
        auto at = text.rfind('\n', message);
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, used = 0;
        float second = 0;
        char thread[17] = {};
        // The 7 counts six time fields and the thread; %n stores the characters consumed but does
        // not count as a conversion. The message therefore begins at at + 1 + used.
        ASSERT_EQ(std::sscanf(text.c_str() + at + 1, "[%4d/%2d/%2d %2d:%2d:%f] [%16[0-9A-F]] %n", &year, &month, &day,
                              &hour, &minute, &second, thread, &used),
                  7);
        EXPECT_EQ(std::strlen(thread), 16u);
        EXPECT_EQ(text.compare(at + 1 + used, 29, "--> Close(hCamera=00001234h)\n"), 0);
        auto dot = text.find('.', at);
        EXPECT_EQ(text.find("] [", at) - dot, 4u);  // three decimals of the second
        EXPECT_NE(text.find("\t +0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F\n"
                            "0000 41 42 00 7F 80 7A 00 00 00 00 00 00 00 00 00 00  AB.\x7F"
                            ".z..........\n"
                            "0010 41 0A                                            A.\n"),
                  std::string::npos)
            << text;
    }
    {
        // With a small limit every line starts a new file; two backups are kept, the oldest making room.
        CDebugLogMac log(bundle);
        log.SetBackupCount(2);
        // The header alone, with its two rows of 112 slashes, is longer than 64 bytes, so every
        // printed line finds the file already full.
        log.SetSizeLimit(64);
        ASSERT_TRUE(log.LOG_Start(true));
        EXPECT_TRUE(std::filesystem::exists(folder + "ModelCommonAPILog_001.txt"));
        for (int i = 0; i < 4; ++i)
            print(log, "line %d", i);
        // The start opens file 1 and each of the four lines opens another, which gives 5.
        EXPECT_EQ(log.FileIndex(), 5);
        EXPECT_TRUE(std::filesystem::exists(folder + "ModelCommonAPILog_002.txt"));
        EXPECT_FALSE(std::filesystem::exists(folder + "ModelCommonAPILog_003.txt"));
        EXPECT_NE(testsupport::readFile(log.LogPath()).find("File index = 5"), std::string::npos);
    }
    bundle->release();
}
