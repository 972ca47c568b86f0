/*
 * Finds the SDK's property functions at run time and keeps them for the module. The path of this
 * module's own binary leads to the SDK bundle beside it, which is opened, loaded and searched for
 * three symbols. One mutex guards the lookup and the release, and after drop() the next
 * functions() call starts afresh.
 */
#include "SdkPropertyExports.h"

#include <dlfcn.h>
#include <string>

#include "host/Bundle.h"

namespace ombrix::module {

namespace {

std::string parentOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// <Resources>/<Name>API.bundle/Contents/MacOS/<Name>API: the SDK bundle is <Resources>/QVLMAPI.bundle.
std::string sdkBundlePath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&sdkBundlePath), &info) == 0 || info.dli_fname == nullptr)
        return {};
    std::string folder = info.dli_fname;
    // Four steps strip the file, MacOS, Contents and the bundle:
    // /R/XAPI.bundle/Contents/MacOS/XAPI ends as /R.
    for (int i = 0; i < 4 && !folder.empty(); ++i)
        folder = parentOf(folder);
    return folder.empty() ? std::string() : folder + "/QVLMAPI.bundle";
}

}  // namespace

SdkPropertyExports& SdkPropertyExports::instance()
{
    static SdkPropertyExports exports;
    return exports;
}

const SdkPropertyFunctions* SdkPropertyExports::functions()
{
    std::lock_guard lock(m_mutex);
    if (m_bundle != nullptr)
        return &m_functions;
    host::Bundle* bundle = host::Bundle::open(sdkBundlePath());
    if (bundle == nullptr)
        return nullptr;
    if (!bundle->load()) {
        bundle->release();
        return nullptr;
    }
    SdkPropertyFunctions found{
        reinterpret_cast<decltype(found.getPropertyCaps)>(bundle->symbol("RSDK_GetPropertyCaps")),
        reinterpret_cast<decltype(found.setPropertyValue)>(bundle->symbol("RSDK_SetPropertyValue")),
        reinterpret_cast<decltype(found.getPropertyValue)>(bundle->symbol("RSDK_GetPropertyValue")),
    };
    // All three or none: a partial set is given back, so callers need not test single pointers.
    if (!found.getPropertyCaps || !found.setPropertyValue || !found.getPropertyValue) {
        bundle->unload();
        bundle->release();
        return nullptr;
    }
    // Stored only after full success, since a non-null m_bundle marks m_functions as ready.
    m_bundle = bundle;
    m_functions = found;
    return &m_functions;
}

void SdkPropertyExports::drop()
{
    std::lock_guard lock(m_mutex);
    if (m_bundle == nullptr)
        return;
    m_bundle->unload();
    m_bundle->release();
    m_bundle = nullptr;
    // The old addresses must not outlive the unload; pointers handed out earlier now see nulls
    // here.
    m_functions = {};
}

}  // namespace ombrix::module
