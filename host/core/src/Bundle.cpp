/*
 * Keeps one object per canonical path in a process-wide registry, and reads Info.plist and works
 * out the executable's path while building it. The executable itself is opened only when load() or
 * symbol() asks for it. References decide how long the object lives, while a separate load count
 * decides how long the library stays open. The registry's lock covers the map and the references,
 * and each bundle's own lock covers its handle, load count and error text.
 */
#include "host/Bundle.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>

namespace host {
namespace {

bool isDirectory(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::optional<std::string> canonical(const std::string& path)
{
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return std::nullopt;
    return std::string(resolved);
}

std::string parentOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "/a/b" gives "/a" and "/a" gives "/", so repeated calls on an absolute path end at "/".
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Every bundle object of the process, by canonical path. The lock also guards the reference counts.
struct Registry {
    std::mutex mutex;
    std::map<std::string, Bundle*> bundles;
};

Registry& registry()
{
    static Registry* r = new Registry();  // never destroyed: bundles may be released while the process exits
    return *r;
}

}  // namespace

struct Bundle::Impl {
    // Starts at one for the caller of the open() that creates the object.
    int references = 1;  // guarded by the registry's lock
    std::mutex mutex;    // guards what follows
    // Set only while the bundle is built, so the path getters read it without the lock.
    std::optional<std::string> executable;
    void* handle = nullptr;
    int loads = 0;
    std::string error;

    bool loadLocked()
    {
        // dlopen runs once per handle; further loads only raise the count, so a single dlclose
        // balances them all.
        if (handle) {
            ++loads;
            return true;
        }
        if (!executable) {
            error = "the bundle has no executable";
            return false;
        }
        // Clears any older error, so that the text read after a failure belongs to this dlopen.
        dlerror();
        handle = dlopen(executable->c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* text = dlerror();
            error = text ? text : "cannot load " + *executable;
            return false;
        }
        loads = 1;
        error.clear();
        return true;
    }
};

Bundle::Bundle(std::string path) : m_path(std::move(path)), m_impl(new Impl())
{
    if (isRegularFile(m_path)) {
        // A plain shared object opened as a bundle: its own executable, no Info.
        m_contents = parentOf(m_path);
        m_impl->executable = m_path;
        return;
    }
    // Without a Contents folder the bundle is flat: Info.plist and the executable are looked for
    // directly in its own folder.
    const bool deep = isDirectory(m_path + "/Contents");
    m_contents = deep ? m_path + "/Contents" : m_path;
    // A missing or malformed Info.plist, or one whose root is no dictionary, leaves the info empty
    // and the bundle without an executable; opening still succeeds.
    if (auto read = plist::readFile(m_contents + "/Info.plist"); std::holds_alternative<plist::Value>(read))
        if (const plist::Dictionary* d = std::get<plist::Value>(read).dictionary())
            m_info = *d;
    if (auto name = infoString("CFBundleExecutable"); name && !name->empty())
        m_impl->executable = (deep ? m_contents + "/MacOS/" : m_contents + "/") + *name;
}

Bundle::~Bundle()
{
    if (m_impl->handle)
        dlclose(m_impl->handle);
    delete m_impl;
}

Bundle* Bundle::open(const std::string& path)
{
    if (path.empty())
        return nullptr;
    auto real = canonical(path);
    if (!real || !(isDirectory(*real) || isRegularFile(*real)))
        return nullptr;
    Registry& r = registry();
    // Held while the new bundle is built too, so two threads opening the same path cannot each
    // create an object.
    std::lock_guard lock(r.mutex);
    auto it = r.bundles.find(*real);
    if (it != r.bundles.end()) {
        ++it->second->m_impl->references;
        return it->second;
    }
    auto* bundle = new Bundle(*real);
    r.bundles.emplace(*real, bundle);
    return bundle;
}

Bundle* Bundle::main()
{
    // Opened once; the reference taken here is never given back.
    static Bundle* bundle = []() -> Bundle* {
        auto exe = canonical("/proc/self/exe");
        if (!exe)
            return nullptr;
        // Climbs from the executable's folder, so /opt/X.app/Contents/MacOS/x tries MacOS,
        // Contents, then X.app. The innermost match wins, and a folder named just ".app" does not
        // count.
        for (std::string folder = parentOf(*exe); folder != "/" && folder != "."; folder = parentOf(folder)) {
            const std::string name = folder.substr(folder.rfind('/') + 1);
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".app") == 0)
                return open(folder);
        }
        return nullptr;
    }();
    return bundle;
}

void Bundle::retain()
{
    std::lock_guard lock(registry().mutex);
    ++m_impl->references;
}

void Bundle::release()
{
    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        if (--m_impl->references > 0)
            return;
        // Erased under the same lock that saw the count reach zero, so open() cannot hand out an
        // object about to be deleted. The lock is dropped before the delete, because dlclose may
        // run the library's own cleanup code, which would deadlock if it used the registry.
        r.bundles.erase(m_path);
    }
    delete this;
}

std::string Bundle::resourcesPath() const
{
    // The executable equals the bundle's path only for a plain shared object, whose folder then
    // serves as resources.
    return m_impl->executable && *m_impl->executable == m_path ? m_contents : m_contents + "/Resources";
}

std::optional<std::string> Bundle::executablePath() const { return m_impl->executable; }

std::optional<std::string> Bundle::infoString(const std::string& key) const
{
    auto it = m_info.find(key);
    // A value of another kind, such as an integer, is treated like a missing key.
    if (it == m_info.end() || !it->second.string())
        return std::nullopt;
    return *it->second.string();
}

std::optional<std::string> Bundle::resource(const std::string& name, const std::string& extension) const
{
    if (name.empty())
        return std::nullopt;
    std::string file = name;
    // "png" and ".png" both give "name.png".
    if (!extension.empty())
        file += extension[0] == '.' ? extension : "." + extension;
    const std::string resources = resourcesPath();
    for (const std::string& candidate : {resources + "/" + file, resources + "/en.lproj/" + file})
        if (exists(candidate))
            return candidate;
    return std::nullopt;
}

bool Bundle::load()
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->loadLocked();
}

bool Bundle::isLoaded() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->handle != nullptr;
}

void* Bundle::symbol(const std::string& name)
{
    std::lock_guard lock(m_impl->mutex);
    // A load made here counts as one, to be given back with unload(); on a loaded bundle the count
    // stays as it is.
    if (!m_impl->handle && !m_impl->loadLocked())
        return nullptr;
    dlerror();
    void* address = dlsym(m_impl->handle, name.c_str());
    if (!address) {
        const char* text = dlerror();
        // dlerror() has no text when the symbol exists but its address is null, hence the
        // fallback.
        m_impl->error = text ? text : "no symbol " + name;
    }
    return address;
}

void Bundle::unload()
{
    std::lock_guard lock(m_impl->mutex);
    // An unload() without a matching load does nothing. Once the last one closes the handle,
    // addresses obtained from symbol() must no longer be used.
    if (m_impl->loads > 0 && --m_impl->loads == 0) {
        dlclose(m_impl->handle);
        m_impl->handle = nullptr;
    }
}

std::string Bundle::lastError() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->error;
}

}  // namespace host
