#pragma once
#include <string>

#include "Framework/Tool/CToolExternalModule.h"

// Modules lie in the folder that holds the SDK bundle (the bundle that pool entry 0 received), or among the main
// bundle's resources when RSDK_Init got no bundle. Transport modules are shared objects opened with dlopen;
// model-dependent modules are bundles.
class CToolExternalModuleForMac : public CToolExternalModule {
public:
    static constexpr const char* KTLPTP_LIB_NAME = "KTLPTP.dylib";
    static constexpr const char* KV_SDK_LIB_NAME = "QVLMAPI.bundle";

    void* LoadKTLPTPLibrary(const char* name) override;
    // name is a module name from the model-module data file or the SDK's own tables; only plain names (letters,
    // digits, '-', '_') are loaded, so that no camera text can reach outside the SDK's folder.
    void* LoadModelDependentSDK(const char* name) override;
    void* GetProcAddress(void* module, const char* symbol) override;
    void ReleaseProcAddress(void*) override {}
    void UnloadLibrary(void* module) override;
    bool checkLibName() override;

    void* LoadDylibProc(const char* name);
    void* LoadBundleProc(const char* fileName);
    static char* strrev(char* text);
    static bool IsPlainModuleName(const char* name);

private:
    // The path of a module file: beside the SDK bundle, else a main-bundle resource; empty when neither.
    static std::string ModulePath(const char* fileName);
};
