#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/TempDir.h"

namespace testsupport {

// Sets (or, with nullopt, unsets) an environment variable and puts the old value back on destruction.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// Points HOME and the XDG folders at a temporary folder for the lifetime of the object.
class TempHome {
public:
    TempHome();
    const std::string& path() const { return m_dir.path(); }

private:
    TempDir m_dir;
    std::vector<std::unique_ptr<ScopedEnv>> m_env;
};

// The environment of a host of the camera bridge in a test: HOME, the XDG folders (the runtime folder, which holds
// the single-instance lock, too) and TMPDIR under `home`, wired Ethernet as the network kind, and no transport
// settings inherited from the shell that runs the tests. The settings hold until `env` is cleared.
void isolateBridgeHostEnvironment(const std::string& home, std::vector<std::unique_ptr<ScopedEnv>>& env);

}  // namespace testsupport
