#include "platform/ProfileFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "FolderAndName.h"
#include "host/Process.h"
#include "platform/TextFields.h"
#include "platform/UniqueFd.h"

namespace {

// One line up to "\n" with every "\r" skipped; a last line without a newline is a line too. false at the end.
bool readProfileLine(FILE* stream, std::string& line)
{
    line.clear();
    bool any = false;
    int c;
    while ((c = std::fgetc(stream)) != EOF) {
        any = true;
        if (c == '\n')
            return true;
        if (c != '\r')
            line.push_back(static_cast<char>(c));
    }
    return any;
}

std::string sectionHeader(const char* section) { return std::string("[") + section + "]"; }

// A value line of the key: the text before the line's first "=" is the key, exactly.
bool isKeyLine(const std::string& line, const char* key)
{
    size_t equals = line.find('=');
    return equals != std::string::npos && line.compare(0, equals, key) == 0;
}

bool startsSection(const std::string& line) { return !line.empty() && line[0] == '['; }

bool holdsLineBreak(const char* text) { return std::strpbrk(text, "\r\n") != nullptr; }

// The key's value within the section, or nothing when the section or the key is missing.
std::optional<std::string> findValue(FILE* stream, const char* section, const char* key)
{
    if (!section || !key || !*key)
        return std::nullopt;
    const std::string header = sectionHeader(section);
    std::string line;
    bool inSection = false;
    while (readProfileLine(stream, line)) {
        if (!inSection) {
            inSection = line == header;
            continue;
        }
        if (startsSection(line))
            break;
        if (isKeyLine(line, key))
            return line.substr(line.find('=') + 1);
    }
    return std::nullopt;
}

// The file's lines with key=value written into the section.
void placeValue(std::vector<std::string>& lines, const char* section, const char* key, const std::string& valueLine)
{
    const std::string header = sectionHeader(section);
    size_t headerIndex = 0;
    while (headerIndex < lines.size() && lines[headerIndex] != header)
        ++headerIndex;
    if (headerIndex == lines.size()) {
        lines.emplace_back();
        lines.push_back(header);
        lines.push_back(valueLine);
        return;
    }
    // The section runs to the next "[" line. The key's line is replaced where it stands; a new key goes after the
    // section's last non-empty line, so blank lines that separate it from the next section stay where they are.
    size_t insertAt = headerIndex + 1;
    for (size_t i = headerIndex + 1; i < lines.size() && !startsSection(lines[i]); ++i) {
        if (isKeyLine(lines[i], key)) {
            lines[i] = valueLine;
            return;
        }
        if (!lines[i].empty())
            insertAt = i + 1;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), valueLine);
}

// Writes the lines to a new file beside path and renames it over path, so that readers see the old file or the
// new one whole and a failure leaves the old file in place.
bool replaceFile(const std::string& path, const std::vector<std::string>& lines, mode_t mode)
{
    std::string folder = platform::splitFolderAndName(path).folder;
    std::string temporary = folder + (folder.back() == '/' ? "" : "/") + "PRIVPROFXXXXXX";
    platform::UniqueFd written(mkostemp(temporary.data(), O_CLOEXEC));
    if (!written)
        return false;
    FILE* stream = fdopen(written.get(), "w");
    if (!stream) {
        written.reset();
        unlink(temporary.c_str());
        return false;
    }
    const int fd = written.release();  // the stream owns it now
    bool ok = fchmod(fd, mode) == 0;
    for (const std::string& line : lines) {
        if (!ok)
            break;
        ok = std::fputs(line.c_str(), stream) >= 0 && std::fputc('\n', stream) != EOF;
    }
    ok = ok && std::fflush(stream) == 0 && fsync(fd) == 0;
    ok = std::fclose(stream) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        unlink(temporary.c_str());
    return ok;
}

}  // namespace

extern "C" {

BOOL read_line(FILE* stream, char* buffer, size_t size)
{
    std::string line;
    if (!stream || !readProfileLine(stream, line))
        return FALSE;
    platform::copyTextField(buffer, size, line);
    return TRUE;
}

size_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                               size_t size, const char* path)
{
    FILE* stream = path ? std::fopen(path, "re") : nullptr;
    if (!stream)
        return 0;
    std::optional<std::string> value = findValue(stream, section, key);
    std::fclose(stream);
    if (value)
        return platform::copyTextField(buffer, size, *value);
    return platform::copyTextField(buffer, size, defaultValue ? defaultValue : "");
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* path)
{
    // Refuse what could not be read back as written: a line break would start new lines (or sections) in the
    // file, and a key that is empty, holds "=" or starts like a section header never matches.
    if (!section || !key || !value || !path || !*path || !*key || std::strchr(key, '=') || key[0] == '[' ||
        holdsLineBreak(section) || holdsLineBreak(key) || holdsLineBreak(value))
        return FALSE;

    const std::string valueLine = std::string(key) + "=" + value;
    std::vector<std::string> lines;
    // A new file gets the usual mode of a newly created file; one that is replaced keeps its own.
    mode_t mode = 0666 & ~host::process::fileCreationMask();
    FILE* stream = std::fopen(path, "re");
    if (!stream) {
        // Only a missing file is created; one that exists but cannot be read is left alone.
        if (errno != ENOENT)
            return FALSE;
        lines = {sectionHeader(section), valueLine};
    } else {
        struct stat st {};
        if (fstat(fileno(stream), &st) == 0)
            mode = st.st_mode & 07777;
        std::string line;
        while (readProfileLine(stream, line))
            lines.push_back(line);
        bool readFailed = std::ferror(stream) != 0;
        std::fclose(stream);
        if (readFailed)
            return FALSE;
        placeValue(lines, section, key, valueLine);
    }
    return replaceFile(path, lines, mode) ? TRUE : FALSE;
}
}
