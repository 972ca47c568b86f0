/*
 * Opens a built transport module with dlopen and fills a KtlModule with its functions by name.
 * loadModule() binds each of the two files once and hands out references to the shared result, so
 * tests in one process work on the same loaded copy.
 */
#include "KtlModule.h"

#include <cstdlib>
#include <dlfcn.h>
#include <stdexcept>

namespace ktltest {

std::string modulePath(LinkKind kind)
{
    // The bundle of the build being tested; the build's own folder is known when the environment is not set.
    std::string dir = KTL_TEST_RESOURCES_DIR "/";
    if (const char* app = std::getenv("OMBRIX_APP_DIR"))
        dir = std::string(app) + "/Contents/Resources/";
    // Usb and LibUsb use the same file; the environment decides which way it looks for cameras.
    return dir + (overUsb(kind) ? "KTLPTP.dylib" : "KTLPTPIP.dylib");
}

const char* kindName(LinkKind kind)
{
    return kind == LinkKind::Usb ? "Usb" : kind == LinkKind::LibUsb ? "LibUsb" : "Ip";
}

namespace {
KtlModule bind(LinkKind kind)
{
    KtlModule m;
    // RTLD_NOW makes an unresolved symbol fail here and not at a later call; RTLD_LOCAL keeps two
    // modules with the same function names out of each other's lookups.
    m.handle = dlopen(modulePath(kind).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m.handle)
        throw std::runtime_error(dlerror());
    // The order must be that of KTL_FUNCTION_NAMES: name i goes into slot i, and the casts hide a
    // mismatch in signature from the compiler.
    void** slots[KTL_FUNCTION_COUNT] = {
        reinterpret_cast<void**>(&m.Init),
        reinterpret_cast<void**>(&m.Exit),
        reinterpret_cast<void**>(&m.GetLastError),
        reinterpret_cast<void**>(&m.EnumDevice),
        reinterpret_cast<void**>(&m.AppendDevice),
        reinterpret_cast<void**>(&m.GetDeviceInfo),
        reinterpret_cast<void**>(&m.Open),
        reinterpret_cast<void**>(&m.Close),
        reinterpret_cast<void**>(&m.PtpGetDeviceInfo),
        reinterpret_cast<void**>(&m.OpenSession),
        reinterpret_cast<void**>(&m.CloseSession),
        reinterpret_cast<void**>(&m.SetPtpEventCallback),
        reinterpret_cast<void**>(&m.ResetPtpEventCallback),
        reinterpret_cast<void**>(&m.GetStorageIDs),
        reinterpret_cast<void**>(&m.GetStorageInfo),
        reinterpret_cast<void**>(&m.GetNumObjects),
        reinterpret_cast<void**>(&m.GetObjectHandles),
        reinterpret_cast<void**>(&m.GetObjectInfo),
        reinterpret_cast<void**>(&m.GetObject),
        reinterpret_cast<void**>(&m.GetThumb),
        reinterpret_cast<void**>(&m.DeleteObject),
        reinterpret_cast<void**>(&m.InitiateCapture),
        reinterpret_cast<void**>(&m.GetDevicePropDescInt),
        reinterpret_cast<void**>(&m.GetDevicePropDescStr),
        reinterpret_cast<void**>(&m.GetDevicePropValue),
        reinterpret_cast<void**>(&m.SetDevicePropValue),
        reinterpret_cast<void**>(&m.ResetDevicePropValue),
        reinterpret_cast<void**>(&m.InitiateOpenCapture),
        reinterpret_cast<void**>(&m.TerminateOpenCapture),
        reinterpret_cast<void**>(&m.VendorExtensionOperation),
        reinterpret_cast<void**>(&m.SetDeviceBusyRetryInfo),
    };
    for (int i = 0; i < KTL_FUNCTION_COUNT; ++i) {
        *slots[i] = dlsym(m.handle, KTL_FUNCTION_NAMES[i]);
        if (*slots[i])
            ++m.bound;
    }
    return m;
}
}  // namespace

const KtlModule& loadModule(LinkKind kind)
{
    // Both are bound on the first call, whichever kind is asked for, so both files must be
    // loadable.
    static const KtlModule usb = bind(LinkKind::Usb);
    static const KtlModule ip = bind(LinkKind::Ip);
    return overUsb(kind) ? usb : ip;
}

}  // namespace ktltest
