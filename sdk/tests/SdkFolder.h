#pragma once
// A folder that stands beside the SDK as its own Resources folder does: the SDK bundle and the transport modules
// (links to this build's), a model-module data file of the test's choosing, and copies of the test module under
// the bundle names the test gives. The SDK started with sdkBundle() finds its modules and data file here.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "SdkTestSupport.h"
#include "host/Bundle.h"
#include "module/TestModelModuleState.h"
#include "testsupport/TempDir.h"

namespace sdktest {

inline std::string testModulePath() { return SDK_TEST_MODULE_PATH; }
inline std::string testModuleNoExitPath() { return SDK_TEST_MODULE_NOEXIT_PATH; }
inline std::string dataFileWriterPath() { return SDK_TEST_RSDKDAT_WRITER; }

class SdkFolder {
public:
    SdkFolder()
    {
        for (const char* name : {"KTLPTP.dylib", "KTLPTPIP.dylib"})
            std::filesystem::create_symlink(resourcesPath() + "/" + name, m_dir.file(name));
        // The bundle folder is a real one (a bundle's path is its folder's own), its files links.
        const std::string contents = m_dir.file("QVLMAPI.bundle/Contents");
        std::filesystem::create_directories(contents + "/MacOS");
        const std::string real = resourcesPath() + "/QVLMAPI.bundle/Contents";
        std::filesystem::create_symlink(real + "/Info.plist", contents + "/Info.plist");
        std::filesystem::create_symlink(real + "/MacOS/QVLMAPI", contents + "/MacOS/QVLMAPI");
        m_bundle = host::Bundle::open(m_dir.file("QVLMAPI.bundle"));
    }
    ~SdkFolder()
    {
        for (auto& [name, handle] : m_modules)
            dlclose(handle);
        if (m_bundle != nullptr)
            m_bundle->release();
    }
    SdkFolder(const SdkFolder&) = delete;
    SdkFolder& operator=(const SdkFolder&) = delete;

    host::Bundle* sdkBundle() const { return m_bundle; }
    std::string path() const { return m_dir.path(); }
    std::string file(const std::string& name) const { return m_dir.file(name); }

    // RSDK.DAT written by the build's own writer from "key module" lines; false when the writer refused them.
    bool writeDataFile(const std::vector<std::pair<std::string, std::string>>& pairs)
    {
        std::string table;
        for (const auto& [key, module] : pairs)
            table += key + " " + module + "\n";
        testsupport::writeFile(m_dir.file("table.txt"), table);
        const std::string command = "'" + dataFileWriterPath() + "' '" + m_dir.file("table.txt") + "' '" +
                                    m_dir.file("RSDK.DAT") + "'";
        return std::system(command.c_str()) == 0;
    }

    // <name>API.bundle holding a copy of the test module (a file of its own, so that each name is its own
    // loaded object); its state block, held loaded for the test's life.
    TestModuleState* addModule(const std::string& name, const std::string& from = testModulePath())
    {
        const std::string contents = m_dir.file(name + "API.bundle/Contents");
        const std::string base = name.substr(name.rfind('/') + 1);
        std::filesystem::create_directories(contents + "/MacOS");
        testsupport::writeFile(contents + "/Info.plist",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                               "<key>CFBundleExecutable</key><string>" +
                                   base +
                                   "API</string>"
                                   "<key>CFBundleIdentifier</key><string>test." +
                                   base +
                                   "</string>"
                                   "<key>CFBundleShortVersionString</key><string>1.2</string>"
                                   "<key>CFBundleVersion</key><string>1.2</string></dict></plist>\n");
        const std::string executable = contents + "/MacOS/" + base + "API";
        std::filesystem::copy_file(from, executable);
        void* handle = dlopen(executable.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return nullptr;
        m_modules[name] = handle;
        auto state = reinterpret_cast<TestModuleStateFn>(dlsym(handle, "TestModule_State"));
        return state == nullptr ? nullptr : state();
    }

private:
    testsupport::TempDir m_dir;
    host::Bundle* m_bundle = nullptr;
    std::map<std::string, void*> m_modules;
};

}  // namespace sdktest
