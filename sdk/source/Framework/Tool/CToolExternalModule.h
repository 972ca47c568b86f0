#pragma once

// Loads the transport modules and the model-dependent modules from the folder that holds the SDK bundle.
class CToolExternalModule {
public:
    virtual ~CToolExternalModule() = default;
    virtual void* LoadKTLPTPLibrary(const char* name) = 0;
    virtual void* LoadModelDependentSDK(const char* name) = 0;
    virtual void* GetProcAddress(void* module, const char* symbol) = 0;
    virtual void ReleaseProcAddress(void* address) = 0;
    virtual void UnloadLibrary(void* module) = 0;
    virtual bool checkLibName() = 0;
};
