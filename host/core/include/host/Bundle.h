#pragma once
// Bundles: a folder with Contents/Info.plist, Contents/MacOS/<CFBundleExecutable> and Contents/Resources.
// Bundle objects are shared by the whole process (one per path) and reference counted.
#include <optional>
#include <string>

#include "host/Export.h"
#include "host/PropertyList.h"

namespace host {

class HOST_API Bundle {
public:
    // Opens the bundle at path (a folder); the result carries one reference. nullptr when path is neither a folder
    // nor a file. A plain shared object (a file) opens as a bundle whose executable is the file itself, without
    // Info, with its folder as contents and resources. One object per canonical path: opening it again (through any
    // spelling of the path) gives the same object with one more reference.
    static Bundle* open(const std::string& path);
    // The .app folder that holds the running executable (/proc/self/exe), or nullptr when there is none.
    // The main bundle is not reference counted by callers.
    static Bundle* main();

    void retain();
    void release();  // the last release unloads the executable and frees the object

    const std::string& path() const { return m_path; }
    const std::string& contentsPath() const { return m_contents; }
    std::string resourcesPath() const;                  // <contents>/Resources
    std::optional<std::string> executablePath() const;  // from CFBundleExecutable

    // Info.plist values (empty dictionary when the bundle has none).
    const plist::Dictionary& info() const { return m_info; }
    std::optional<std::string> infoString(const std::string& key) const;

    // Path of a resource by name and extension (extension may be empty or carry no dot), looked up in Resources
    // and then Resources/en.lproj; nullopt when missing.
    std::optional<std::string> resource(const std::string& name, const std::string& extension = {}) const;

    // Loads the executable (dlopen, RTLD_NOW | RTLD_LOCAL); true when loaded. Repeated loads are counted: each
    // unload() gives one back and the last one closes the executable.
    bool load();
    bool isLoaded() const;
    // A symbol of the loaded executable; loads it first when needed. nullptr when missing.
    void* symbol(const std::string& name);
    void unload();
    std::string lastError() const;

private:
    explicit Bundle(std::string path);
    ~Bundle();
    struct Impl;
    std::string m_path;
    std::string m_contents;
    plist::Dictionary m_info;
    Impl* m_impl;
};

}  // namespace host
