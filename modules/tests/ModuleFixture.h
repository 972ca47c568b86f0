#pragma once
// A module bundle loaded by path, with its five entry points and its functions reached by name.
#include <string>

#include <gtest/gtest.h>

#include "ModuleRecords.h"
#include "host/Bundle.h"
#include "sdk/RSDKTypes.h"

#include <vector>

struct ModuleEntryPoints {
    long (*apiInfo)(long, char*, long*, char*) = nullptr;
    long (*init)(RSDK_HANDLE, void*) = nullptr;
    long (*exit)(RSDK_HANDLE, void*) = nullptr;
    long (*propChanged)(RSDK_HANDLE, ombrix::module::PropData*, ombrix::module::PropData**) = nullptr;
    long (*changedProperty)(RSDK_HANDLE, std::vector<ombrix::module::PropData>*,
                            ombrix::module::ChangedPropertyRecord*) = nullptr;

    // Binds the entry points of a loaded bundle; false when one is missing.
    bool bind(host::Bundle& bundle)
    {
        apiInfo = reinterpret_cast<decltype(apiInfo)>(bundle.symbol("RSDK_APICode2APIInfo"));
        init = reinterpret_cast<decltype(init)>(bundle.symbol("RSDK_InitByRSDK"));
        exit = reinterpret_cast<decltype(exit)>(bundle.symbol("RSDK_ExitByRSDK"));
        propChanged = reinterpret_cast<decltype(propChanged)>(bundle.symbol("RSDK_PropChangedNotify"));
        changedProperty = reinterpret_cast<decltype(changedProperty)>(bundle.symbol("RSDK_GetChangedProperty"));
        return apiInfo && init && exit && propChanged && changedProperty;
    }
};
