// `cmake --install --strip` into a temporary prefix: the desktop entry is valid and names the installed command, its
// icon is there, every executable and module of the bundle is there without symbols or debug information, and the
// installed application tethers with everything it loads taken from the prefix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "../../tether/tests/ServiceFixture.h"
#include "AppProcess.h"
#include "host/Process.h"

namespace {

// The files of the running process's memory map below folder.
std::set<std::string> mappedFilesBelow(pid_t pid, const std::string& folder)
{
    std::set<std::string> files;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        const std::size_t path = line.find('/');
        if (path != std::string::npos && line.compare(path, folder.size(), folder) == 0)
            files.insert(line.substr(path));
    }
    return files;
}

// The ELF files below folder, by their path relative to it.
std::set<std::string> elfFilesBelow(const std::string& folder)
{
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        char magic[4] = {};
        if (entry.is_regular_file() && !entry.is_symlink() &&
            std::ifstream(entry.path(), std::ios::binary).read(magic, sizeof magic) &&
            std::memcmp(magic,
                        "\x7f"
                        "ELF",
                        4) == 0)
            files.insert(entry.path().lexically_relative(folder).string());
    }
    return files;
}

class InstalledTree : public tethertest::ServiceFixture {};

TEST_F(InstalledTree, HasAValidDesktopEntryAndTethersFromItsPrefix)
{
    const std::string prefix = m_home.file("prefix");
    auto install = host::process::run(OMBRIX_TEST_CMAKE,
                                      {"--install", OMBRIX_TEST_BUILD_DIR, "--prefix", prefix, "--strip"}, true);
    ASSERT_TRUE(install);
    ASSERT_EQ(install->exitStatus, 0) << install->output;

    // Every executable and module of the build's bundle, and nothing else, stripped.
    const std::string bundle = prefix + "/lib/ombrix/Ombrix.app";
    std::set<std::string> built = elfFilesBelow(OMBRIX_TEST_APP_DIR);
    built.erase("Contents/Resources/rsdkdat_writer");  // a build tool is no part of the installed product
    EXPECT_EQ(elfFilesBelow(bundle), built);
    for (const std::string& file : built) {
        auto sections = host::process::run("readelf", {"--section-headers", "--wide", bundle + "/" + file}, true);
        ASSERT_TRUE(sections && sections->exitStatus == 0) << "readelf cannot be run (package binutils)";
        EXPECT_EQ(sections->output.find(" .symtab "), std::string::npos) << file << " keeps its symbol table";
        EXPECT_EQ(sections->output.find(" .debug_"), std::string::npos) << file << " keeps debug information";
        EXPECT_NE(sections->output.find(" .dynsym "), std::string::npos) << file << ": " << sections->output;
    }

    const std::string entry = prefix + "/share/applications/com.korvalux.ombrix.desktop";
    auto validated = host::process::run("desktop-file-validate", {entry}, true);
    ASSERT_TRUE(validated) << "desktop-file-validate cannot be run (package desktop-file-utils)";
    EXPECT_EQ(validated->exitStatus, 0) << validated->output;
    std::ifstream in(entry);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\nExec=\"" + prefix + "/bin/ombrix\"\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\nIcon=com.korvalux.ombrix\n"), std::string::npos) << text.str();
    EXPECT_TRUE(std::filesystem::is_regular_file(prefix + "/share/icons/hicolor/64x64/apps/com.korvalux.ombrix.png"));

    WriteSettings();
    camsim::Simulator& camera = UsbCamera();
    AppProcess app(prefix + "/bin/ombrix", m_home.file("installed.log"));
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(tethertest::waitUntil([&] { return camera.sessionOpen(); })) << app.log();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the service's first rounds
    camera.shoot(camsim::ImageKind::RawJpeg);
    const auto files = WaitForFiles(2, destination());
    ASSERT_EQ(files.size(), 2u) << app.log();
    const auto shots = Shots();
    for (const auto& [name, bytes] : files)
        EXPECT_TRUE(std::find(shots.begin(), shots.end(), bytes) != shots.end()) << name << " differs";

    // The bridge, the SDK, a transport and the host libraries all come from the prefix, none from the build.
    const std::set<std::string> fromPrefix = mappedFilesBelow(app.pid(), std::filesystem::canonical(prefix).string());
    for (const char* part : {"/Frameworks/libhost_core.so", "/Frameworks/libhost_ui.so", "/MacOS/Ravel",
                             "/MacOS/QVLMAPI", "/Resources/KTLPTP.dylib"}) {
        const bool mapped = std::any_of(fromPrefix.begin(), fromPrefix.end(), [&](const std::string& file) {
            return file.size() >= std::strlen(part) &&
                   file.compare(file.size() - std::strlen(part), std::string::npos, part) == 0;
        });
        EXPECT_TRUE(mapped) << part;
    }
    EXPECT_EQ(mappedFilesBelow(app.pid(), std::filesystem::canonical(OMBRIX_TEST_APP_DIR).string()),
              std::set<std::string>{});
    ASSERT_TRUE(app.signal(SIGTERM));
    EXPECT_EQ(app.waitForExit(40), 0) << app.log();
}

}  // namespace
