/*
 * Runs the path, file-name, string and process-value helpers over small tables of inputs and exact
 * expected results. The tables settle what a caller gets for empty input, repeated separators,
 * dots in directory names and characters that would be cut in two. The text helpers depend on
 * their arguments alone, while the process values are state of the whole program, so the order of
 * calls matters there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/PathUtils.h"
#include "platform/ProcessValues.h"
#include "platform/StringUtils.h"

namespace {

TEST(AppendPath, ExactlyOneSlashBetween)
{
    // Only a missing slash is added and surplus ones stay, so "a//" plus "b" gives "a//b". An
    // empty path gains a slash too and becomes the absolute "/b".
    struct Case {
        std::string path;
        const char* part;
        std::string expected;
    } cases[] = {
        {"/a", "b", "/a/b"}, {"/a/", "b", "/a/b"}, {"", "b", "/b"}, {"/", "b", "/b"}, {"a//", "b", "a//b"},
    };
    for (const Case& c : cases) {
        std::string fromString = c.path, fromChars = c.path;
        AppendPath(fromString, std::string(c.part));
        AppendPath(fromChars, c.part);
        EXPECT_EQ(fromString, c.expected) << c.path;
        EXPECT_EQ(fromChars, c.expected) << c.path;
    }
}

TEST(FileNames, SplitRemoveExtensionAndLastName)
{
    // The split is at the last dot of the whole string, not of its last component:
    // "/pics/v1.2/IMG" gives "/pics/v1" and ".2/IMG".
    struct Case {
        std::string name;
        std::string base, extension;   // SplitFileName
        std::string withoutExtension;  // GetFileNameWithRemoveExt
        std::string fileName;          // GetFileName
    } cases[] = {
        {"IMG_0001.JPG", "IMG_0001", ".JPG", "IMG_0001", "IMG_0001.JPG"},
        {"a.tar.gz", "a.tar", ".gz", "a.tar", "a.tar.gz"},
        {"README", "README", "", "README", "README"},
        {"/pics/v1.2/IMG", "/pics/v1", ".2/IMG", "/pics/v1", "IMG"},
        {"/pics/a.b/c.RAW", "/pics/a.b/c", ".RAW", "/pics/a.b/c", "c.RAW"},
        {".hidden", "", ".hidden", "", ".hidden"},
        {"C:\\dir\\x.jpg", "C:\\dir\\x", ".jpg", "C:\\dir\\x", "x.jpg"},
        {"a\\b/c", "a\\b/c", "", "a\\b/c", "b/c"},  // a backslash wins over a later slash
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        // Both outputs start with old text, so "README" passes only if its extension is really
        // emptied.
        std::string base = "stale", extension = "stale";
        SplitFileName(c.name, base, extension);
        EXPECT_EQ(base, c.base) << c.name;
        EXPECT_EQ(extension, c.extension) << c.name;
        EXPECT_EQ(GetFileNameWithRemoveExt(c.name), c.withoutExtension) << c.name;
        EXPECT_EQ(GetFileNameWithRemoveExt(c.name.c_str()), c.withoutExtension) << c.name;
        EXPECT_EQ(GetFileName(c.name), c.fileName) << c.name;
    }
}

TEST(FileNames, OutsideTextBecomesOneSafeComponent)
{
    // Leading dots go, inner dots stay, and separators and control bytes become underscores:
    // "../../etc/passwd" ends as "_.._etc_passwd".
    const struct {
        std::string text;
        std::size_t max;
        std::string safe;
    } cases[] = {
        {"KORVALUX_Q-M3_2024 5 3_ 905.dat", 64, "KORVALUX_Q-M3_2024 5 3_ 905.dat"},
        {"../../etc/passwd", 64, "_.._etc_passwd"},
        {"..hidden", 64, "hidden"},
        {"a\\b\tc\x7f", 64, "a_b_c_"},
        {"abcdef", 3, "abc"},
        {"ab\xc3\xa9", 3, "ab"},  // the two-byte character would be split
        {"", 8, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafePathComponent(c.text, c.max), c.safe) << c.text;
}

TEST(Strings, SplitString)
{
    using Pieces = std::vector<std::string>;
    // An empty piece counts before or between separators but not after the last one: "a,b," has
    // two pieces, "," has one empty piece and "" has none.
    struct Case {
        std::string text;
        Pieces expected;
    } cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a,,b", {"a", "", "b"}},
        {"a,b,", {"a", "b"}},
        {",a", {"", "a"}},
        {"a", {"a"}},
        {"", {}},
        {",", {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitString(c.text, ','), c.expected) << c.text;
}

TEST(Strings, FunctionNameAndCharToString)
{
    struct Case {
        std::string signature, expected;
    } cases[] = {
        {"NsSDK::CSDKAPI::Init", "Init"},
        {"CKVCamera::Open", "KVCamera::Open"},  // a single "::" drops only the first character
        {"plainFunction", "plainFunction"},
        {"x", "x"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFunctionName(c.signature), c.expected) << c.signature;
    EXPECT_EQ(charToString("text"), "text");
    EXPECT_EQ(charToString(nullptr), "");
}

TEST(ProcessValues, StartAtZeroAndKeepWhatIsStored)
{
    // The null checks hold only while nothing in the process has stored a value yet, so they must
    // precede the setters.
    EXPECT_EQ(GetAppInstance(), nullptr);
    EXPECT_EQ(GetMainWindowHandle(), nullptr);
    int a = 0, b = 0;
    SetAppInstance(&a);
    SetMainWindowHandle(&b);
    EXPECT_EQ(GetAppInstance(), &a);
    EXPECT_EQ(GetMainWindowHandle(), &b);
}

}  // namespace
