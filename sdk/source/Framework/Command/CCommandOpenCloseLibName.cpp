// The model-module data file RSDK.DAT: where it lies, its decoding, and the module name it gives a model.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "Framework/CSDKAPI.h"
#include "Framework/Command/CCommandOpenClose.h"
#include "Framework/Tool/CToolString.h"
#include "host/Bundle.h"
#include "rsdkdat/RSDKDatScheme.h"

namespace {

// A data file larger than this is not one: the text of a few hundred pairs fits in a few kilobytes.
constexpr std::size_t kMaxDataFileSize = 1 << 20;

// Reads eight bytes with the lowest first, whatever the host's byte order: 01 02 followed by six
// zeros gives 0x0201. The caller must have eight bytes at p.
std::uint64_t le64(const unsigned char* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Gives the parent folder as text, without touching the file system. Trailing slashes go first, so
// "/a/b/" gives "/a"; "/b" gives "/", and a bare "b" gives ".".
std::string folderOf(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
}

}  // namespace

const CCommandOpenClose::ModelConv CCommandOpenClose::tblModelConv[5] = {
    {"VLM 40B", "VLM40B"}, {"VLM 40A", "VLM40A"}, {"VLM 90", "VLM90"}, {"QM-2A", "Q-M2"}, {"Q-M30", "Q-M3"},
};

// The match is exact, including case and spaces. Without one the argument pointer itself comes
// back, and OpenCameraHandle relies on that identity to see whether a row matched.
const char* CCommandOpenClose::ModelAlias(const char* name)
{
    for (const ModelConv& row : tblModelConv)
        if (std::strcmp(row.modelName, name) == 0)
            return row.alias;
    return name;
}

std::string CCommandOpenClose::GetExecutePath()
{
    CSDKAPI* first = CSDKAPI::GetInstanceOfIndex(0);
    // The file is looked for next to the bundle, not inside it: a bundle at /opt/x.bundle gives
    // /opt/RSDK.DAT. Without a first instance or its bundle, the main bundle's resources are asked
    // instead.
    if (first != nullptr && first->m_hBundle != nullptr)
        return folderOf(static_cast<host::Bundle*>(first->m_hBundle)->path()) + "/" + DATA_FILE_NAME;
    host::Bundle* mainBundle = host::Bundle::main();
    if (mainBundle == nullptr)
        return {};
    return mainBundle->resource(DATA_FILE_NAME).value_or(std::string());
}

std::uint64_t CCommandOpenClose::ByteSwap(std::uint64_t word, unsigned int position)
{
    // The permutation depends on the word's place in the body and repeats every four words, so
    // words 0 and 4 are treated alike.
    return rsdkdat::permute(word, position % 4, true);
}

bool CCommandOpenClose::FileDecode(const unsigned char* bytes, std::size_t size, std::string& text)
{
    text.clear();
    // The size is tested before the header is read. As text was cleared first, a rejected file
    // leaves it empty and not with earlier content.
    if (bytes == nullptr || size < rsdkdat::kHeaderSize || le64(bytes) != rsdkdat::kMagic)
        return false;
    const std::uint64_t random = le64(bytes + 8);
    const std::size_t body = size - rsdkdat::kHeaderSize;
    text.reserve(body);
    unsigned int position = 0;
    for (std::size_t offset = rsdkdat::kHeaderSize; offset < size; offset += 8, ++position) {
        const std::size_t n = std::min<std::size_t>(8, size - offset);
        unsigned char raw[8] = {};
        std::memcpy(raw, bytes + offset, n);
        std::uint64_t word = le64(raw) ^ random ^ rsdkdat::kMask;
        // Only full words are permuted; a shorter tail is just XORed. A body of 20 bytes is
        // handled as 8, 8 and 4, and the last 4 skip this step.
        if (n == 8)
            word = ByteSwap(word, position);
        // The bytes are emitted lowest first, mirroring le64, so the text keeps the file's byte
        // order on any host.
        for (std::size_t i = 0; i < n; ++i)
            text.push_back(static_cast<char>((word >> (8 * i)) & 0xFF));
    }
    // The text ends at its first NUL, if the writer padded it.
    text.resize(std::strlen(text.c_str()));
    return true;
}

bool CCommandOpenClose::FileScramble_Com(const char* path, std::string& text)
{
    if (path == nullptr || *path == '\0')
        return false;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), &std::fclose);
    if (!file)
        return false;
    std::vector<unsigned char> bytes;
    unsigned char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + n);
        // Tested after every chunk, so an oversized file is given up early instead of being read
        // whole into memory.
        if (bytes.size() > kMaxDataFileSize)
            return false;
    }
    return FileDecode(bytes.data(), bytes.size(), text);
}

// The result tells whether the file was read and decoded, not whether the name was found; that is
// what matched is for. A name without an entry stays unchanged and still gives true.
bool CCommandOpenClose::GetLibName(CSDKAPI*, char* name, bool* matched)
{
    if (matched != nullptr)
        *matched = false;
    if (name == nullptr)
        return false;
    std::string text;
    if (!FileScramble_Com(GetExecutePath().c_str(), text))
        return false;
    FindModuleName(text, name, matched);
    return true;
}

void CCommandOpenClose::FindModuleName(const std::string& text, char* name, bool* matched)
{
    if (matched != nullptr)
        *matched = false;
    // The fields in one pass, each kept as a 256-byte field would keep it.
    std::vector<std::string> fields;
    // The text is a pair count followed by keys and values in turn. In "2,A,X,B,Y" the keys are
    // fields 1 and 3, so the name B is found at i = 1 and replaced by field 4, Y. Even an empty
    // text yields one field, so fields[0] exists.
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        const std::size_t end = comma == std::string::npos ? text.size() : comma;
        fields.push_back(text.substr(start, std::min<std::size_t>(end - start, NAME_SIZE - 1)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    CToolString tool;
    const unsigned int pairs = tool.StrToUInt(fields[0].c_str());
    // A count larger than the pairs the text holds ends at the last key there is.
    for (std::size_t i = 0; i < pairs && 2 * i + 1 < fields.size(); ++i) {
        const std::string& key = fields[2 * i + 1];
        if (key == name) {
            // A last key without a value still counts as a match and leaves name empty. The first
            // matching key wins, and name must have room for NAME_SIZE characters.
            tool.StrCopy(name, NAME_SIZE, 2 * i + 2 < fields.size() ? fields[2 * i + 2].c_str() : "");
            if (matched != nullptr)
                *matched = true;
            return;
        }
    }
}
