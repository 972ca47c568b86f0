// Any bytes as a model-module data file: decoded, then searched for a model name as an open does.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Framework/Command/CCommandOpenClose.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text;
    if (!CCommandOpenClose::FileDecode(data, size, text))
        return 0;
    for (const char* model : {"Q-M3", "", "TetherQ"}) {
        char name[CCommandOpenClose::NAME_SIZE] = {};
        std::strcpy(name, model);
        bool matched = false;
        CCommandOpenClose::FindModuleName(text, name, &matched);
        if (std::memchr(name, '\0', sizeof name) == nullptr)
            __builtin_trap();  // the name must stay a terminated field
    }
    return 0;
}
