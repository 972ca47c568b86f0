#pragma once
// The open panel that links an application: a plain executable or an installed application's desktop entry is
// chosen like any file (every file shows, and the folders of the installed applications' entries are in the
// panel's side bar), and an application bundle, which is a folder, is chosen as one item: opening it, with the
// Open button or a double click, chooses it instead of entering it.
#include <optional>
#include <string>

#include "host/ui/Panels.h"

// Whether path is a folder that opens as a bundle with an executable.
bool IsApplicationBundle(const std::string& path);

class ApplicationPanel {
public:
    explicit ApplicationPanel(host::ui::WindowLevel level);
    ApplicationPanel(const ApplicationPanel&) = delete;
    ApplicationPanel& operator=(const ApplicationPanel&) = delete;

    // Runs the panel modally: the chosen bundle folder or file, nullopt when the user cancelled.
    std::optional<std::string> run();
    // What the user has chosen in the panel's own dialog so far.
    const std::optional<std::string>& chosen() const { return m_chosen; }
    host::ui::FilePanel& panel() { return m_panel; }

private:
    void choose(const std::string& path);
    void open();  // the Open button

    host::ui::FilePanel m_panel;
    std::optional<std::string> m_chosen;
};
