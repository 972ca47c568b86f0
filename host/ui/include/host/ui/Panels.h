#pragma once
// Open, folder and save panels: file dialogs, modal or begun with a completion. Tests answer them through a
// ScriptedAnswerer (ModalAnswerer.h). Where nobody can answer (Qt's offscreen platform without an answerer), and
// once the application quits (Quit.h), a panel is not shown and answers "cancel" at once (a begun one through its
// completion on the main queue), with its title in the log.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/ui/Export.h"
#include "host/ui/WindowController.h"

class QFileDialog;

namespace host::ui {

struct OpenPanelOptions {
    std::string message;    // shown as the panel's title
    std::string directory;  // the folder the panel starts in; empty: the current one
    bool canChooseFiles = true;
    bool canChooseDirectories = false;  // with canChooseFiles false: a folder panel
    bool allowsMultipleSelection = false;
    bool canCreateDirectories = true;
    std::vector<std::string> fileTypes;  // extensions without the dot; empty: any file
    WindowLevel level = WindowLevel::ModalPanel;
};

struct SavePanelOptions {
    std::string message;
    std::string directory;
    std::string suggestedName;  // the name the panel proposes
    bool canCreateDirectories = true;
    std::vector<std::string> fileTypes;  // the first one is added to a name typed without an extension
    WindowLevel level = WindowLevel::ModalPanel;
};

// The paths chosen, or nullopt when the user cancelled.
using PanelResult = std::optional<std::vector<std::string>>;
using PanelCompletion = std::function<void(const PanelResult&)>;

// A panel that stays around while it is open, so that a second request can bring it to the front. Main thread.
class HOST_UI_API FilePanel {
public:
    explicit FilePanel(const OpenPanelOptions& options);
    explicit FilePanel(const SavePanelOptions& options);
    ~FilePanel();  // an open panel is cancelled without calling its completion
    FilePanel(const FilePanel&) = delete;
    FilePanel& operator=(const FilePanel&) = delete;

    // Modal: returns once the user has chosen or cancelled.
    PanelResult runModal();
    // Not modal: completion runs on the main queue once the user has chosen or cancelled; it may destroy the
    // panel. A begin while the panel is open only brings it to the front.
    void begin(PanelCompletion completion);
    bool isOpen() const;
    void orderFront();
    void cancel();  // closes an open panel as the user's cancel would (its completion gets nullopt)

    QFileDialog* dialog();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Modal panels from any thread (they run on the main queue and are waited for).
HOST_UI_API PanelResult runOpenPanel(const OpenPanelOptions& options);
HOST_UI_API std::optional<std::string> runFolderPanel(const std::string& message, const std::string& directory);
HOST_UI_API std::optional<std::string> runSavePanel(const SavePanelOptions& options);

}  // namespace host::ui
