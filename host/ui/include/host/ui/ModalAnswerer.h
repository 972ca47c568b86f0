#pragma once
// Scripted answers for modal alerts and panels, for tests: while a ScriptedAnswerer exists, every alert and panel
// is still built and shown as a real widget, and is then answered with the next queued answer instead of waiting
// for a person. A modal that finds no answer, or one for another kind of modal, is reported to the answerer's
// unexpected handler (by default: logged, then the process aborts), so that a test fails instead of hanging.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/ui/Export.h"

namespace host::ui {

enum class ModalKind { Alert, OpenPanel, SavePanel };

// What a modal showed, read back from its widget.
struct ModalRequest {
    ModalKind kind = ModalKind::Alert;
    std::string title;                   // window title
    std::string message;                 // alert text; panel: its message
    std::string informativeText;         // alerts
    std::vector<std::string> buttons;    // alerts, left to right
    std::string directory;               // panels: the folder shown
    std::string suggestedName;           // save panels
    bool chooseDirectories = false;      // open panels: a folder panel
    std::vector<std::string> fileTypes;  // panels
};

struct ModalAnswer {
    bool forAlert = true;
    int button = 0;                  // alerts: the index of the button pressed
    bool chosen = false;             // panels: false cancels
    std::vector<std::string> paths;  // panels: the paths chosen
    bool leaveOpen = false;          // any modal: left up, as by a person who never answers

    static ModalAnswer pressButton(int index) { return {true, index, false, {}, false}; }
    static ModalAnswer choose(std::vector<std::string> paths) { return {false, 0, true, std::move(paths), false}; }
    static ModalAnswer choose(std::string path) { return choose(std::vector<std::string>{std::move(path)}); }
    static ModalAnswer cancel() { return {false, 0, false, {}, false}; }
    // The modal stays open until something else closes it (its owner, or the application's quit).
    static ModalAnswer never() { return {true, 0, false, {}, true}; }
};

class HOST_UI_API ScriptedAnswerer {
public:
    using UnexpectedHandler = std::function<void(const ModalRequest& request, const std::string& why)>;

    ScriptedAnswerer();   // installs this answerer for the process; one at a time (aborts on a second)
    ~ScriptedAnswerer();  // uninstalls it
    ScriptedAnswerer(const ScriptedAnswerer&) = delete;
    ScriptedAnswerer& operator=(const ScriptedAnswerer&) = delete;

    // Queues the answer for the next modal; any thread.
    void push(ModalAnswer answer);
    std::size_t pending() const;
    // Every modal shown while this answerer was installed, in order.
    std::vector<ModalRequest> shown() const;
    // Replaces the default (log and abort). After the handler returns, an alert gets its last button and a panel
    // is cancelled.
    void onUnexpected(UnexpectedHandler handler);

    // The installed answerer, or nullptr.
    static ScriptedAnswerer* installed();
    // Used by the modals: takes the answer for request (recording it); nullopt when the modal was unexpected.
    std::optional<ModalAnswer> take(const ModalRequest& request);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace host::ui
