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

std::uint64_t le64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

std::string folderOf(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
}

} // namespace

const CCommandOpenClose::ModelConv CCommandOpenClose::tblModelConv[5] = {
    {"VLM 40B", "VLM40B"}, {"VLM 40A", "VLM40A"}, {"VLM 90", "VLM90"}, {"QM-2A", "Q-M2"}, {"Q-M30", "Q-M3"},
};

const char* CCommandOpenClose::ModelAlias(const char* name) {
    for (const ModelConv& row : tblModelConv)
        if (std::strcmp(row.modelName, name) == 0)
            return row.alias;
    return name;
}

std::string CCommandOpenClose::GetExecutePath() {
    CSDKAPI* first = CSDKAPI::GetInstanceOfIndex(0);
    if (first != nullptr && first->m_hBundle != nullptr)
        return folderOf(static_cast<host::Bundle*>(first->m_hBundle)->path()) + "/" + DATA_FILE_NAME;
    host::Bundle* mainBundle = host::Bundle::main();
    if (mainBundle == nullptr)
        return {};
    return mainBundle->resource(DATA_FILE_NAME).value_or(std::string());
}

std::uint64_t CCommandOpenClose::ByteSwap(std::uint64_t word, unsigned int position) {
    return rsdkdat::permute(word, position % 4, true);
}

bool CCommandOpenClose::FileDecode(const unsigned char* bytes, std::size_t size, std::string& text) {
    text.clear();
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
        if (n == 8)
            word = ByteSwap(word, position);
        for (std::size_t i = 0; i < n; ++i)
            text.push_back(static_cast<char>((word >> (8 * i)) & 0xFF));
    }
    // The text ends at its first NUL, if the writer padded it.
    text.resize(std::strlen(text.c_str()));
    return true;
}

bool CCommandOpenClose::FileScramble_Com(const char* path, std::string& text) {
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
        if (bytes.size() > kMaxDataFileSize)
            return false;
    }
    return FileDecode(bytes.data(), bytes.size(), text);
}

bool CCommandOpenClose::GetLibName(CSDKAPI*, char* name, bool* matched) {
    if (matched != nullptr)
        *matched = false;
    if (name == nullptr)
        return false;
    std::string text;
    if (!FileScramble_Com(GetExecutePath().c_str(), text))
        return false;
    CToolString tool;
    char field[NAME_SIZE] = {};
    tool.GetField(text.c_str(), ',', 0, field, sizeof field);
    const unsigned int pairs = tool.StrToUInt(field);
    // A count larger than the pairs the text holds ends at the last key there is.
    const std::size_t fields = 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), ','));
    for (std::size_t i = 0; i < pairs && 2 * i + 1 < fields; ++i) {
        char key[NAME_SIZE] = {};
        char module[NAME_SIZE] = {};
        tool.GetField(text.c_str(), ',', static_cast<unsigned int>(2 * i + 1), key, sizeof key);
        tool.GetField(text.c_str(), ',', static_cast<unsigned int>(2 * i + 2), module, sizeof module);
        if (std::strcmp(key, name) == 0) {
            tool.StrCopy(name, NAME_SIZE, module);
            if (matched != nullptr)
                *matched = true;
            break;
        }
    }
    return true;
}
