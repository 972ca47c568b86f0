/*
 * Finds, opens, resolves and closes the SDK's loadable modules. Both kinds travel as plain void
 * pointers, so bundles are recorded in a shared set when opened, and later calls consult it to
 * choose between the bundle calls and the dl functions. Paths are built from the SDK bundle of
 * pool entry 0, so that entry decides where modules are looked for. Loading gives null on failure.
 */
#include "Framework/Tool/Mac/CToolExternalModuleForMac.h"

#include <dlfcn.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "Framework/CSDKAPI.h"
#include "host/Bundle.h"

namespace {

// Module handles that are bundles (the rest are dlopen handles), so that each is resolved and released its way.
std::mutex g_bundlesLock;
// Guarded by g_bundlesLock; holds a bundle from LoadBundleProc until UnloadLibrary.
std::set<void*> g_bundles;

bool isBundle(void* module)
{
    std::lock_guard<std::mutex> lock(g_bundlesLock);
    return g_bundles.count(module) != 0;
}

// Null when the pool has no entry 0 or when that entry has no bundle.
host::Bundle* sdkBundle()
{
    CSDKAPI* first = CSDKAPI::GetInstanceOfIndex(0);
    return first == nullptr ? nullptr : static_cast<host::Bundle*>(first->m_hBundle);
}

// Trailing slashes are dropped first, so "/a/b.bundle/" gives "/a"; "/b" gives "/" and a bare "b"
// gives ".".
std::string parentFolder(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    auto slash = p.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : p.substr(0, slash);
}

// The same trimming makes "/a/b.bundle/" give "b.bundle" rather than an empty name.
std::string lastComponent(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

std::string CToolExternalModuleForMac::ModulePath(const char* fileName)
{
    // This path is not checked for existence; a missing module shows up only when it is opened.
    if (host::Bundle* bundle = sdkBundle())
        return parentFolder(bundle->path()) + "/" + fileName;
    host::Bundle* mainBundle = host::Bundle::main();
    if (mainBundle == nullptr)
        return {};
    return mainBundle->resource(fileName).value_or(std::string());
}

void* CToolExternalModuleForMac::LoadKTLPTPLibrary(const char* name)
{
    return LoadDylibProc(name == nullptr ? KTLPTP_LIB_NAME : name);
}

void* CToolExternalModuleForMac::LoadDylibProc(const char* name)
{
    std::string path = ModulePath(name);
    if (path.empty())
        return nullptr;
    // RTLD_LAZY puts off binding functions until their first call, and RTLD_LOCAL keeps the
    // module's symbols from resolving references in libraries loaded later.
    void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    // Reading the error clears it, so a later dlerror does not report this call.
    dlerror();
    return module;
}

bool CToolExternalModuleForMac::IsPlainModuleName(const char* name)
{
    if (name == nullptr || *name == '\0')
        return false;
    for (const char* p = name; *p != '\0'; ++p) {
        char c = *p;
        // Without '/' and '.', a name cannot form a path or "..".
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

void* CToolExternalModuleForMac::LoadModelDependentSDK(const char* name)
{
    if (!IsPlainModuleName(name))
        return nullptr;
    char fileName[256];
    int n = std::snprintf(fileName, sizeof fileName, "%sAPI.bundle", name);
    // snprintf reports the untruncated length, so a name that does not fit is refused instead of
    // opening a shortened one.
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof fileName)
        return nullptr;
    return LoadBundleProc(fileName);
}

void* CToolExternalModuleForMac::LoadBundleProc(const char* fileName)
{
    std::string path = ModulePath(fileName);
    if (path.empty())
        return nullptr;
    host::Bundle* bundle = host::Bundle::open(path);
    if (bundle == nullptr)
        return nullptr;
    // The result is not needed here, since GetProcAddress tries the load again if the bundle is
    // not loaded.
    bundle->load();
    std::lock_guard<std::mutex> lock(g_bundlesLock);
    // From here on the pointer is treated as a bundle; without the entry it would go to dlsym and
    // dlclose.
    g_bundles.insert(bundle);
    return bundle;
}

void* CToolExternalModuleForMac::GetProcAddress(void* module, const char* symbol)
{
    if (module == nullptr || symbol == nullptr)
        return nullptr;
    if (isBundle(module)) {
        auto* bundle = static_cast<host::Bundle*>(module);
        if (!bundle->isLoaded() && !bundle->load())
            return nullptr;
        return bundle->symbol(symbol);
    }
    void* address = dlsym(module, symbol);
    dlerror();
    return address;
}

void CToolExternalModuleForMac::UnloadLibrary(void* module)
{
    if (module == nullptr)
        return;
    if (isBundle(module)) {
        {
            // The entry goes before the release, because a later module could get the same address
            // and be taken for a bundle. The inner scope frees the lock before unloading.
            std::lock_guard<std::mutex> lock(g_bundlesLock);
            g_bundles.erase(module);
        }
        auto* bundle = static_cast<host::Bundle*>(module);
        bundle->unload();
        bundle->release();
        return;
    }
    dlclose(module);
}

bool CToolExternalModuleForMac::checkLibName()
{
    host::Bundle* bundle = sdkBundle();
    if (bundle == nullptr)
        return false;
    // Compares the bundle's file name without regard to case, whatever folder it lies in.
    return strcasecmp(lastComponent(bundle->path()).c_str(), KV_SDK_LIB_NAME) == 0;
}

char* CToolExternalModuleForMac::strrev(char* text)
{
    if (text == nullptr)
        return text;
    std::size_t n = std::strlen(text);
    // Swaps in place from both ends; an odd middle character stays put.
    for (std::size_t i = 0; i < n / 2; ++i) {
        char c = text[i];
        text[i] = text[n - 1 - i];
        text[n - 1 - i] = c;
    }
    return text;
}
