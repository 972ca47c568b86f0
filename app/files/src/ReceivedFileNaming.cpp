/*
 * Chooses the names of received files. MakeImageKey makes a key, from which MakeSaveFileName
 * derives a numbered "SHOT" name through ".seq", while MakeUniqueFileName keeps the key's own stem
 * and adds "(n)" when it is taken. The SequencePairRecord passed in links the two files of a shot:
 * the first stores its base name, the second finds it. Names are tested against a listing of the
 * folder and not reserved, so the later write must still refuse to replace a file.
 */
#include "files/ReceivedFileNaming.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "files/FolderListing.h"
#include "platform/PathUtils.h"
#include "platform/UniqueFd.h"

std::atomic<int> g_nShotCounter{100};

namespace {

constexpr int kLastSequenceNumber = 9999;
// Holds for numbers up to 9999, and must match shotBaseName: FolderPrefixSet finds nothing for a
// candidate of another length.
constexpr std::size_t kShotBaseLength = 8;  // "SHOT" and four digits
constexpr std::size_t kSeqReadLimit = 64;

std::string shotBaseName(int number)
{
    char text[16];
    std::snprintf(text, sizeof text, "SHOT%04d", number);
    return text;
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    std::string path = folder;
    AppendPath(path, name);
    return path;
}

// Missing lets the numbering begin at 1 and create the file; Unreadable stops it, so that a count
// that could not be read is not overwritten.
enum class SeqRead { Missing, Unreadable, Read };

// The number at the start of the ".seq" file's first word; 1 for an empty file or a word that is no number.
SeqRead readSequenceNumber(const std::string& path, long& number)
{
    number = 1;
    // O_NOFOLLOW makes the open fail on a symbolic link, which then counts as Unreadable.
    platform::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd)
        return errno == ENOENT ? SeqRead::Missing : SeqRead::Unreadable;
    // The extra zero byte keeps the text terminated even when the read fills all 64 bytes.
    char text[kSeqReadLimit + 1] = {};
    const ssize_t got = read(fd.get(), text, kSeqReadLimit);
    fd.reset();
    if (got < 0)
        return SeqRead::Unreadable;
    const char* word = text;
    while (*word == ' ' || *word == '\t' || *word == '\n' || *word == '\r' || *word == '\v' || *word == '\f')
        ++word;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(word, &end, 10);
    // "12abc" gives 12; a word without leading digits leaves end at word and an overflow sets
    // errno, and both keep the 1 set above.
    if (end != word && errno == 0)
        number = value;
    return SeqRead::Read;
}

bool writeSequenceNumber(const std::string& path, int number)
{
    platform::UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!fd)
        return false;
    const std::string text = std::to_string(number);
    const bool wrote = write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // The close stands first so that it runs after a short write too, and its own error also
    // counts as a failure.
    return fd.close() && wrote;
}

int nextSequenceNumber(int number) { return number >= kLastSequenceNumber ? 1 : number + 1; }

// The prefix test of the flagged form: both names without their last four characters.
std::string withoutLastFour(const std::string& name)
{
    // "SHOT0101.JPG" compares as "SHOT0101"; a name of four characters or fewer becomes empty.
    return name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
}

// The key itself is tried first, so a number is added only when needed: beside "DSC1.JPG" and
// "DSC1(1).JPG", the key "DSC1.JPG" becomes "DSC1(2).JPG".
template <typename IsFree>
std::string firstFreeCandidate(const std::string& key, const std::string& stem, const std::string& extension,
                               IsFree isFree)
{
    if (isFree(key))
        return key;
    for (unsigned long n = 1;; ++n) {
        std::string candidate = stem + "(" + std::to_string(n) + ")" + extension;
        if (isFree(candidate))
            return candidate;
    }
}

}  // namespace

std::string MakeImageKey(unsigned formatCode, const std::string& cameraFileName, bool second)
{
    // The second file reads the counter without advancing it, so it shares the number of the first
    // as long as no other shot's key is made in between. The atomic increment gives first files on
    // different threads different numbers.
    const int counter = second ? g_nShotCounter.load() : ++g_nShotCounter;
    if (cameraFileName.empty()) {
        const char* extension = formatCode == IMAGE_FORMAT_HEIF  ? "heic"
                                : formatCode == IMAGE_FORMAT_RAW ? "RQX"
                                                                 : "JPG";
        char key[32];
        std::snprintf(key, sizeof key, "SHOT%04d.%s", counter, extension);
        return key;
    }
    return std::to_string(counter) + "-" + cameraFileName;
}

std::string GetSequenceFileName(SequencePairRecord& record, const std::string& numberingFolder,
                                const std::string& destination, const std::string& cameraBaseName,
                                const std::string& captureDate, bool flag)
{
    // A partner's name is returned without testing the destination or advancing ".seq": the first
    // file already holds that base name, and the extension tells the two apart.
    if (!flag)
        if (auto paired = record.FindPairName(cameraBaseName, captureDate))
            return *paired;

    const std::string seqPath = joinPath(numberingFolder, ".seq");
    long read = 1;
    if (readSequenceNumber(seqPath, read) == SeqRead::Unreadable)
        return {};
    // A number outside 1 to 9999 restarts the count at 1, which also keeps the base name at eight
    // characters.
    const int start = read < 1 || read > kLastSequenceNumber ? 1 : static_cast<int>(read);

    const FolderPrefixSet taken(ListFolderFiles(destination), kShotBaseLength);
    int number = start;
    // With 9998 read and both SHOT9998 and SHOT9999 present, the scan wraps to 1, takes SHOT0001
    // if free and stores 2. Coming back to start means that every number is taken.
    while (taken.Contains(shotBaseName(number))) {
        number = nextSequenceNumber(number);
        if (number == start)
            return {};
    }
    // The next number is stored before the name is remembered, so a failed write leaves no pair
    // entry for a name that was not given out.
    if (!writeSequenceNumber(seqPath, nextSequenceNumber(number)))
        return {};
    const std::string baseName = shotBaseName(number);
    if (!flag)
        record.RememberPairName(cameraBaseName, baseName, captureDate);
    return baseName;
}

std::string MakeSaveFileName(SequencePairRecord& record, const std::string& numberingFolder,
                             const std::string& destination, const std::string& key, const std::string& cameraBaseName,
                             const std::string& captureDate, bool flag)
{
    std::string stem, extension;
    SplitFileName(key, stem, extension);
    const std::string sequenced = GetSequenceFileName(record, numberingFolder, destination, cameraBaseName, captureDate,
                                                      flag);
    if (!sequenced.empty())
        return sequenced + extension;

    // Each suffix needs a set of its own, as "(1)" makes candidates of 11 characters and "(10)" of
    // 12. An existing "SHOT0001.JPG" does not block "SHOT0001(1)". The search ends because the
    // listing is finite.
    const std::vector<std::string> names = ListFolderFiles(destination);
    for (unsigned long n = 1;; ++n) {
        const std::string suffix = "(" + std::to_string(n) + ")";
        const FolderPrefixSet taken(names, kShotBaseLength + suffix.size());
        for (int k = 1; k <= kLastSequenceNumber; ++k) {
            const std::string baseName = shotBaseName(k) + suffix;
            if (!taken.Contains(baseName)) {
                record.RememberPairName(cameraBaseName, baseName, captureDate);
                return baseName + extension;
            }
        }
    }
}

// The base name is tested as a prefix, so "IMG_10.JPG" also blocks "IMG_1.JPG". For a partner,
// "SHOT0005.RQX" is free beside "SHOT0005.JPG", but not beside another "SHOT0005.RQX".
bool IsFileNameFree(const std::vector<std::string>& names, const std::string& candidate, bool paired)
{
    if (FindFilePrefix(names, GetFileNameWithRemoveExt(candidate)) < 0)
        return true;
    return paired && FindFilePrefix(names, candidate) < 0;
}

int MakeUniqueFileName(SequencePairRecord& record, std::string& folder, std::string& key,
                       const std::string& cameraBaseName, const std::string& captureDate)
{
    std::string stem, extension;
    SplitFileName(key, stem, extension);
    bool paired = false;
    if (auto pairName = record.FindPairName(cameraBaseName, captureDate)) {
        stem = *pairName;
        key = stem + extension;
        paired = true;
    }
    const std::vector<std::string> names = ListFolderFiles(folder);
    const std::string chosen = firstFreeCandidate(
        key, stem, extension, [&](const std::string& candidate) { return IsFileNameFree(names, candidate, paired); });
    // The base name is stored with any "(n)" it got, so after "DSC1(1).JPG" the partner is first
    // tried as "DSC1(1).RQX".
    record.RememberPairName(cameraBaseName, GetFileNameWithRemoveExt(chosen), captureDate);
    key = chosen;
    // The parameter changes from the folder to the full path here, so the listing has to be taken
    // before, and a caller trying again must pass the folder anew.
    folder = joinPath(folder, chosen);
    return 1;
}

int MakeUniqueFileName(std::string& folder, std::string& key)
{
    std::string stem, extension;
    SplitFileName(key, stem, extension);
    std::vector<std::string> shortened;
    // The listed names are shortened in the same way as the candidates, so both sides of the
    // prefix test lack their last four characters.
    for (const std::string& name : ListFolderFiles(folder))
        shortened.push_back(withoutLastFour(name));
    const std::string chosen = firstFreeCandidate(key, stem, extension, [&](const std::string& candidate) {
        return FindFilePrefix(shortened, withoutLastFour(candidate)) < 0;
    });
    key = chosen;
    folder = joinPath(folder, chosen);
    return 1;
}

std::string ReplaceFromLast(const std::string& text, const std::string& pattern, const std::string& replacement)
{
    const std::size_t at = text.rfind(pattern);
    // The empty pattern needs its own test: rfind finds it at the end of the text, and the
    // replacement would be appended.
    if (pattern.empty() || at == std::string::npos)
        return text;
    return text.substr(0, at) + replacement;
}

// Undoes the counter prefix of MakeImageKey: "/p/101-DSC1.JPG" gives "DSC1.JPG". The folder is cut
// first, so a dash in a folder name has no effect.
std::string KeyToCameraFileName(const std::string& pathOrKey)
{
    std::string name = pathOrKey;
    if (const std::size_t slash = name.rfind('/'); slash != std::string::npos)
        name = name.substr(slash + 1);
    if (const std::size_t dash = name.rfind('-'); dash != std::string::npos)
        name = name.substr(dash + 1);
    return name;
}

namespace {

std::string extensionText(const std::string& fileName)
{
    const std::size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
}

}  // namespace

bool IsRawExtension(const std::string& fileName)
{
    return fileName.rfind('.') != std::string::npos && extensionText(fileName) == "RQX";
}

int GetExtensionKind(const std::string& fileName)
{
    if (fileName.rfind('.') == std::string::npos)
        return 0;
    const std::string extension = extensionText(fileName);
    return extension == "RQX" ? 1 : extension == "heic" ? 2 : 0;
}

bool IsTransferableFile(const std::string& fileName, bool transferHeif)
{
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return false;
    // The pointer starts at the dot, so the extensions compared include it.
    const char* extension = fileName.c_str() + dot;
    if (strcasecmp(extension, ".JPG") == 0 || strcasecmp(extension, ".RQX") == 0)
        return true;
    return strcasecmp(extension, ".heic") == 0 && transferHeif;
}

std::string NumberedFileName(const std::string& name, int n)
{
    // Zero returns the name untouched, so a caller can count up from 0: "DSC1.JPG", then
    // "DSC1(1).JPG".
    if (n == 0)
        return name;
    std::string stem, extension;
    SplitFileName(name, stem, extension);
    return stem + "(" + std::to_string(n) + ")" + extension;
}
