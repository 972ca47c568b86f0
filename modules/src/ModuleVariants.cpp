#include "ModuleVariants.h"

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

namespace ombrix::module {

namespace {

// A function that only some modules serve: those named, or, with `except`, all but those named.
struct Variant {
    const char* function;
    bool except;
    std::vector<const char*> modules;
};

const std::vector<Variant>& variants()
{
    static const std::vector<Variant> table = {
        {"MDSetFormatMemoryCard", true, {"QM1"}}, {"MDSetFormatMemoryCardNoSlot", false, {"QM1"}},  // card format
    };
    return table;
}

std::string nameOfThisModule()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleName), &info) == 0 || info.dli_fname == nullptr)
        return {};
    std::string file = info.dli_fname;
    const auto slash = file.find_last_of('/');
    if (slash != std::string::npos)
        file.erase(0, slash + 1);
    constexpr const char* kSuffix = "API";
    if (file.size() <= std::strlen(kSuffix) || file.compare(file.size() - 3, 3, kSuffix) != 0)
        return {};
    return file.substr(0, file.size() - 3);
}

} // namespace

const char* moduleName()
{
    static const std::string name = nameOfThisModule();
    return name.c_str();
}

bool servedByThisModule(const char* function)
{
    for (const Variant& variant : variants()) {
        if (std::strcmp(variant.function, function) != 0)
            continue;
        bool named = false;
        for (const char* module : variant.modules)
            named = named || std::strcmp(module, moduleName()) == 0;
        return named != variant.except;
    }
    return true;
}

} // namespace ombrix::module
