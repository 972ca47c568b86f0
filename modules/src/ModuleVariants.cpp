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

// The models' profiles decide the forms the session calls: the first Q body reports one card, one AF setting and
// two battery values; the bodies whose profile reads the eight-value battery report are those of QV2 (Q-M5,
// Q-N20, Q-V2), QV2R, VLM90A and VLM90 (the VLM 90). Every other body, the fallbacks included, has card slots and
// AF-setting slots and reads six battery values.
const std::vector<Variant>& variants()
{
    static const std::vector<const char*> oneSlotBodies = {"QM1"};
    static const std::vector<const char*> eightBatteryValues = {"QV2", "QV2R", "VLM90A", "VLM90"};
    static const std::vector<const char*> twoOrEight = [] {
        std::vector<const char*> list = oneSlotBodies;
        list.insert(list.end(), eightBatteryValues.begin(), eightBatteryValues.end());
        return list;
    }();
    static const std::vector<Variant> table = {
        {"MDGetBattery2", false, oneSlotBodies},
        {"MDGetBattery6", true, twoOrEight},
        {"MDGetBattery8", false, eightBatteryValues},
        {"MDGetMediaCapacity", false, oneSlotBodies},
        {"MDGetSlotMediaCapacity", true, oneSlotBodies},
        {"MDGetMediaStatus", false, oneSlotBodies},
        {"MDGetSlotMediaStatus", true, oneSlotBodies},
        {"MDGetAFMode", false, oneSlotBodies},
        {"MDGetSlotAFMode", true, oneSlotBodies},
        {"MDSetAFMode", false, oneSlotBodies},
        {"MDSetSlotAFMode", true, oneSlotBodies},
        {"MDSetFormatMemoryCard", true, oneSlotBodies},
        {"MDSetFormatMemoryCardNoSlot", false, oneSlotBodies},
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

}  // namespace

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

}  // namespace ombrix::module
