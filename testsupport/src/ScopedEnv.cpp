/*
 * Overrides environment variables for a scope: each ScopedEnv saves one old value, and the two
 * helpers below build whole test environments out of such objects. The environment belongs to the
 * whole process, so overrides of the same name must end in reverse order of their making.
 */
#include "testsupport/ScopedEnv.h"

#include <cstdlib>
#include <filesystem>

namespace testsupport {

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : m_name(std::move(name))
{
    // Copied before the change, since setenv may invalidate the pointer. An empty old value is
    // kept apart from an unset variable.
    if (const char* old = std::getenv(m_name.c_str()))
        m_old = old;
    if (value)
        setenv(m_name.c_str(), value->c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

ScopedEnv::~ScopedEnv()
{
    if (m_old)
        setenv(m_name.c_str(), m_old->c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

TempHome::TempHome()
{
    const std::string& home = m_dir.path();
    for (const char* sub : {"/.local/share", "/.config", "/.cache", "/Documents", "/Pictures"})
        std::filesystem::create_directories(home + sub);
    // m_env is declared after m_dir, so the variables are restored before the folder is removed.
    m_env.push_back(std::make_unique<ScopedEnv>("HOME", home));
    m_env.push_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", home + "/.local/share"));
    m_env.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", home + "/.config"));
    m_env.push_back(std::make_unique<ScopedEnv>("XDG_CACHE_HOME", home + "/.cache"));
}

void isolateBridgeHostEnvironment(const std::string& home, std::vector<std::unique_ptr<ScopedEnv>>& env)
{
    env.push_back(std::make_unique<ScopedEnv>("HOME", home));
    env.push_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", home + "/data"));
    env.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", home + "/config"));
    // A TempDir made from now on lands under home as well.
    env.push_back(std::make_unique<ScopedEnv>("TMPDIR", home));
    // The runtime folder holds the single-instance lock: one of the test's own, never the user's session's.
    std::filesystem::create_directories(home + "/runtime");
    // Sets mode 0700 whatever the umask, as XDG asks of a runtime folder.
    std::filesystem::permissions(home + "/runtime", std::filesystem::perms::owner_all);
    env.push_back(std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", home + "/runtime"));
    env.push_back(std::make_unique<ScopedEnv>("KTLPTP_VIRTUAL", std::nullopt));
    env.push_back(std::make_unique<ScopedEnv>("KTLPTPIP_HOSTS", std::nullopt));
    env.push_back(std::make_unique<ScopedEnv>("KTLPTPIP_KIND", "ethernet"));
    env.push_back(std::make_unique<ScopedEnv>("KTLPTP_VENDOR_ID", std::nullopt));
    env.push_back(std::make_unique<ScopedEnv>("USB_STANDIN_DEVICES", std::nullopt));  // the libusb stand-in's cameras
}

}  // namespace testsupport
