/*
 * Maps library loading onto host::Bundle. The module handle is the Bundle pointer itself, cast
 * back without a check, so pass only what LoadLibrary returned and has not been freed.
 */
#include "platform/Modules.h"

#include "host/Bundle.h"
#include "host/Log.h"

extern "C" {

HMODULE LoadLibrary(const char* path)
{
    if (!path)
        return nullptr;
    host::log("resourcePath=[%s]", path);
    return host::Bundle::open(path);
}

void* GetProcAddress(HMODULE module, const char* name)
{
    if (!module || !name)
        return nullptr;
    return static_cast<host::Bundle*>(module)->symbol(name);
}

BOOL FreeLibrary(HMODULE module)
{
    if (!module)
        return FALSE;
    static_cast<host::Bundle*>(module)->release();
    return TRUE;
}
}
