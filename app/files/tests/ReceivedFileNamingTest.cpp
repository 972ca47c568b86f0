// The naming rules on a temporary folder: ".seq" numbering, the fallback names, pairs and uniqueness.
#include "files/ReceivedFileNaming.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "files/FolderListing.h"
#include "testsupport/TempDir.h"

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

void touch(const TempDir& dir, const std::string& name) { writeFile(dir.file(name), "x"); }

// The name a first file of a shot gets in the folder, the numbering folder being the folder itself.
std::string nameFirstFile(SequencePairRecord& record, const TempDir& dir, const std::string& key,
                          const std::string& cameraBase = "00000001", const std::string& date = "2026:12:26 10:00:00")
{
    // The order matters: the first call proposes a name from ".seq" or the pair record, the second
    // settles it against the folder. The second call also changes its folder argument into the
    // full path, hence the copy.
    std::string name = MakeSaveFileName(record, dir.path(), dir.path(), key, cameraBase, date, false);
    std::string folder = dir.path();
    MakeUniqueFileName(record, folder, name, cameraBase, date);
    return name;
}

struct SeqCase {
    const char* what;
    const char* seq;  // nullptr: no ".seq"
    std::vector<std::string> present;
    const char* expectedName;
    const char* expectedSeq;  // nullptr: ".seq" must hold what it held
};

// Each case runs in a fresh folder with an empty record, so only ".seq" and the files present
// decide the name.
class SeqNumbering : public ::testing::TestWithParam<SeqCase> {};

TEST_P(SeqNumbering, NamesTheFileAndAdvancesTheCounter)
{
    const SeqCase& c = GetParam();
    TempDir dir;
    if (c.seq)
        writeFile(dir.file(".seq"), c.seq);
    for (const std::string& name : c.present)
        touch(dir, name);
    SequencePairRecord record;
    EXPECT_EQ(nameFirstFile(record, dir, "SHOT0101.JPG"), c.expectedName);
    EXPECT_EQ(readFile(dir.file(".seq")), c.expectedSeq ? c.expectedSeq : c.seq);
}

// The counter holds the next number to try, and ends one past the number used. With "5" and
// shot0005.jpg present, 5 is taken whatever the case of its letters, so the file gets 6 and ".seq"
// gets 7. A number is also taken by a name that merely begins with it, such as "SHOT0006
// copy.txt". After 9999 comes 1. Text is read as far as its leading number, "  42x 7" giving 42;
// anything outside 1 to 9999, or no number, starts at 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SeqNumbering,
    ::testing::Values(SeqCase{"none", nullptr, {}, "SHOT0001.JPG", "2"},
                      SeqCase{"wraps", "9999", {}, "SHOT9999.JPG", "1"},
                      SeqCase{"skipsAnyCase", "5", {"shot0005.jpg"}, "SHOT0006.JPG", "7"},
                      SeqCase{"skipsOtherKinds", "5", {"SHOT0005.RQX", "SHOT0006 copy.txt"}, "SHOT0007.JPG", "8"},
                      SeqCase{"zero", "0", {}, "SHOT0001.JPG", "2"}, SeqCase{"negative", "-3", {}, "SHOT0001.JPG", "2"},
                      SeqCase{"aboveRange", "10000", {}, "SHOT0001.JPG", "2"},
                      SeqCase{"noNumber", "abc", {}, "SHOT0001.JPG", "2"},
                      SeqCase{"empty", "", {}, "SHOT0001.JPG", "2"},
                      SeqCase{"leadingBlanksAndTail", "  42x 7", {}, "SHOT0042.JPG", "43"},
                      SeqCase{"wrapsPastTaken", "9999", {"SHOT9999.JPG"}, "SHOT0001.JPG", "2"}),
    [](const auto& info) { return info.param.what; });

// With 1 to 9999 all taken, the name falls back to a number in brackets. SHOT0001(1) is taken by
// the RQX file although the new file is a JPG, so SHOT0002(1) is the first free one. The counter
// stays at 17.
TEST(SeqNumbering, EveryNumberTakenFallsBackWithoutTouchingSeq)
{
    TempDir dir;
    writeFile(dir.file(".seq"), "17");
    for (int k = 1; k <= 9999; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "SHOT%04d.JPG", k);
        touch(dir, name);
    }
    touch(dir, "SHOT0001(1).RQX");
    SequencePairRecord record;
    EXPECT_EQ(nameFirstFile(record, dir, "SHOT0101.JPG"), "SHOT0002(1).JPG");
    EXPECT_EQ(readFile(dir.file(".seq")), "17");
}

// A ".seq" that cannot be used leads to the same bracketed fallback as a full folder, and the
// picture still gets a name.
TEST(SeqNumbering, UnreadableOrLinkedSeqFallsBack)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file(".seq").c_str(), 0700), 0);  // exists, cannot be read as a file
    SequencePairRecord record;
    EXPECT_EQ(nameFirstFile(record, dir, "SHOT0101.RQX"), "SHOT0001(1).RQX");

    TempDir linked, elsewhere;
    writeFile(elsewhere.file("target"), "5");
    ASSERT_EQ(symlink(elsewhere.file("target").c_str(), linked.file(".seq").c_str()), 0);
    // Following the link would have given SHOT0005 and written 6 into the target. The other camera
    // base makes this a different shot from the one above, as both use one record.
    EXPECT_EQ(nameFirstFile(record, linked, "SHOT0102.JPG", "00000002"), "SHOT0001(1).JPG");
    EXPECT_EQ(readFile(elsewhere.file("target")), "5");
}

// Counting starts at 3, which the destination has, so 4 is used and 5 is stored. The name comes
// back without an extension, and no ".seq" appears in the destination.
TEST(SeqNumbering, SeqLivesInTheNumberingFolderAndNamesAreTestedInTheDestination)
{
    TempDir numbering, destination;
    writeFile(numbering.file(".seq"), "3");
    touch(destination, "SHOT0003.JPG");
    touch(numbering, "SHOT0004.JPG");  // not the destination: does not count
    SequencePairRecord record;
    EXPECT_EQ(GetSequenceFileName(record, numbering.path(), destination.path(), "00000001", "d", false), "SHOT0004");
    EXPECT_EQ(readFile(numbering.file(".seq")), "5");
    EXPECT_NE(access(destination.file(".seq").c_str(), F_OK), 0);
}

// A shot is known by its camera base name together with its capture date. The second file takes
// the remembered SHOT0042 without using up a number, so ".seq" stays at 43 until the picture taken
// one second later.
TEST(Pairs, BothFilesOfAShotShareTheBaseName)
{
    TempDir dir;
    writeFile(dir.file(".seq"), "42");
    SequencePairRecord record;
    const std::string jpeg = nameFirstFile(record, dir, "101-00000007.JPG", "00000007", "2026:12:26 10:00:00");
    ASSERT_EQ(jpeg, "SHOT0042.JPG");
    // The JPEG has to exist for the next check to show that it does not push its partner to
    // another base name.
    touch(dir, jpeg);
    EXPECT_EQ(nameFirstFile(record, dir, "101-00000007.RQX", "00000007", "2026:12:26 10:00:00"), "SHOT0042.RQX");
    EXPECT_EQ(readFile(dir.file(".seq")), "43");
    // Same shot name, other capture date: another shot.
    EXPECT_EQ(nameFirstFile(record, dir, "102-00000007.RQX", "00000007", "2026:12:26 10:00:01"), "SHOT0043.RQX");
}

// The partner is due SHOT0042.RQX, which a file differing only in case already holds. It keeps the
// shared base and adds "(1)" rather than taking number 43.
TEST(Pairs, APartnerWhoseNameIsTakenGetsANumberInBrackets)
{
    TempDir dir;
    writeFile(dir.file(".seq"), "42");
    SequencePairRecord record;
    touch(dir, nameFirstFile(record, dir, "101-00000007.JPG", "00000007", "d"));
    touch(dir, "shot0042.rqx");
    EXPECT_EQ(nameFirstFile(record, dir, "101-00000007.RQX", "00000007", "d"), "SHOT0042(1).RQX");
}

// The folder starts without ".seq", so shots 1 to 33 get SHOT0001 to SHOT0033. The record is full
// before the last one, which pushes out the oldest entry; shot 1's late RQX file is then numbered
// as a new shot, 34.
TEST(Pairs, TheThirtyThirdShotDropsTheFirstPair)
{
    TempDir dir;
    SequencePairRecord record;
    for (int shot = 1; shot <= 33; ++shot)
        touch(dir, nameFirstFile(record, dir, "k.JPG", std::to_string(shot), "d"));
    EXPECT_EQ(record.size(), SequencePairRecord::kMaxEntries);
    EXPECT_EQ(record.FindPairName("1", "d"), std::nullopt);
    EXPECT_EQ(record.FindPairName("2", "d"), "SHOT0002");
    EXPECT_EQ(nameFirstFile(record, dir, "k.RQX", "1", "d"), "SHOT0034.RQX");
}

// An empty camera base would otherwise make all unnamed pictures look like one shot, so nothing is
// remembered for them.
TEST(Pairs, PicturesWithoutAShotNameNeverPair)
{
    TempDir dir;
    SequencePairRecord record;
    touch(dir, nameFirstFile(record, dir, "SHOT0101.JPG", "", ""));
    EXPECT_EQ(nameFirstFile(record, dir, "SHOT0102.RQX", "", ""), "SHOT0002.RQX");
    EXPECT_EQ(record.size(), 0u);
}

TEST(PairRecord, Operations)
{
    SequencePairRecord record;
    record.RememberPairName("a", "SHOT0001", "d1");
    record.RememberPairName("b", "SHOT0002", "d1");
    record.RememberPairName("a", "SHOT0009", "d1");  // replaces, keeps its place
    // Positions count from 0 in the order of first remembering; "a" stays at 0 and "b" at 1.
    // Another date misses, giving -1.
    EXPECT_EQ(record.FindPairIndex("a", "d1"), 0);
    EXPECT_EQ(record.FindPairName("a", "d1"), "SHOT0009");
    EXPECT_EQ(record.FindPairIndex("a", "d2"), -1);
    // Removal returns the position the entry had, or -1 when there is none.
    EXPECT_EQ(record.RemovePairEntry("b", "d1"), 1);
    EXPECT_EQ(record.RemovePairEntry("b", "d1"), -1);
    record.ClearPairRecord();
    EXPECT_EQ(record.size(), 0u);
}

TEST(UniqueNames, CameraNamesAndTheFlaggedForm)
{
    TempDir dir;
    SequencePairRecord record;
    std::string folder = dir.path(), key = "ABCD0001.JPG";
    MakeUniqueFileName(record, folder, key, "00000001", "d");
    EXPECT_EQ(key, "ABCD0001.JPG");
    // The folder argument comes back as the full path of the file, so it must be set again before
    // each further call.
    EXPECT_EQ(folder, dir.file("ABCD0001.JPG"));

    touch(dir, "abcd0002.jpg");
    touch(dir, "ABCD0002(1).RQX");
    folder = dir.path(), key = "ABCD0002.JPG";
    MakeUniqueFileName(record, folder, key, "00000002", "d");
    // The plain name is taken by abcd0002.jpg and "(1)" by a file of another kind, which leaves
    // "(2)".
    EXPECT_EQ(key, "ABCD0002(2).JPG");

    // Flagged form: names compared without their last four characters.
    touch(dir, "FLAG.RQX");
    folder = dir.path(), key = "FLAG.JPG";
    MakeUniqueFileName(folder, key);
    // FLAG.JPG is shortened to FLAG, which FLAG.RQX begins with, so a number is added.
    EXPECT_EQ(key, "FLAG(1).JPG");
    folder = dir.path(), key = "FLAGGED.JPG";
    MakeUniqueFileName(folder, key);
    // The test runs one way only: no name present begins with FLAGGED, and that FLAGGED itself
    // begins with FLAG does not matter.
    EXPECT_EQ(key, "FLAGGED.JPG");
    // Shorter than four characters: shortened to nothing, which every name begins with, until "ab(100)"
    // shortened to "ab(" is free.
    folder = dir.path(), key = "ab";
    MakeUniqueFileName(folder, key);
    // "ab(1)" is shortened to "a" and "ab(10)" to "ab", and abcd0002.jpg begins with both. The
    // first with three digits keeps its bracket.
    EXPECT_EQ(key, "ab(100)");
}

TEST(Keys, MakeImageKeyAndHelpers)
{
    // The counter is global, so it is set here to make the numbers below predictable. A last
    // argument of false moves it on before use, 100 to 101; true keeps it, so that the second file
    // of a shot shares the first one's number. A camera name is kept whole behind the counter, as
    // in "103-00000012.JPG".
    g_nShotCounter = 100;
    EXPECT_EQ(MakeImageKey(IMAGE_FORMAT_JPEG, "", false), "SHOT0101.JPG");
    EXPECT_EQ(MakeImageKey(IMAGE_FORMAT_RAW, "", true), "SHOT0101.RQX");
    EXPECT_EQ(MakeImageKey(IMAGE_FORMAT_HEIF, "", false), "SHOT0102.heic");
    EXPECT_EQ(MakeImageKey(7, "00000012.JPG", false), "103-00000012.JPG");
    EXPECT_EQ(MakeImageKey(IMAGE_FORMAT_RAW, "00000012.RQX", true), "103-00000012.RQX");

    // All from the last match to the end is replaced, so ".c" goes and the earlier dot stays;
    // without a match the text is unchanged.
    EXPECT_EQ(ReplaceFromLast("a.b.c", ".", "_x"), "a.b_x");
    EXPECT_EQ(ReplaceFromLast("abc", ".", "_x"), "abc");
    // Both the folders and the counter prefix are dropped; a name with neither passes through as
    // it is.
    EXPECT_EQ(KeyToCameraFileName("/p/q/103-00000012.JPG"), "00000012.JPG");
    EXPECT_EQ(KeyToCameraFileName("00000012.JPG"), "00000012.JPG");
    EXPECT_TRUE(IsRawExtension("a.RQX"));
    EXPECT_FALSE(IsRawExtension("a.rqx"));
    EXPECT_FALSE(IsRawExtension("RQX"));
    // These kinds depend on case and need the dot: "RQX" gives 1, "heic" gives 2, and other names
    // give 0.
    EXPECT_EQ(GetExtensionKind("a.RQX"), 1);
    EXPECT_EQ(GetExtensionKind("a.heic"), 2);
    EXPECT_EQ(GetExtensionKind("a.HEIC"), 0);
    EXPECT_EQ(GetExtensionKind("heic"), 0);
    EXPECT_TRUE(IsTransferableFile("a.jpg", false));
    EXPECT_TRUE(IsTransferableFile("a.RQX", false));
    // HEIC files pass only when the second argument is true, and here capitals are accepted,
    // unlike in GetExtensionKind.
    EXPECT_FALSE(IsTransferableFile("a.HEIC", false));
    EXPECT_TRUE(IsTransferableFile("a.HEIC", true));
    EXPECT_FALSE(IsTransferableFile("a.tif", true));
}

TEST(Listing, SkipsDotNamesAndSortsByBytes)
{
    TempDir dir;
    for (const char* name : {"b", "B", ".seq", "a", "._x"})
        touch(dir, name);
    // By bytes, capitals sort before small letters, so "B" comes before "a". A missing folder
    // gives an empty list, not an error.
    EXPECT_EQ(ListFolderFiles(dir.path()), (std::vector<std::string>{"B", "a", "b"}));
    EXPECT_EQ(ListFolderFiles(dir.file("missing")), std::vector<std::string>{});
    // The prefix is matched without regard to case and the position is returned. A name shorter
    // than the prefix, "B" against "Bc", does not match.
    EXPECT_EQ(FindFilePrefix({"B", "a", "b"}, "A"), 1);
    EXPECT_EQ(FindFilePrefix({"B"}, "Bc"), -1);
}

}  // namespace
