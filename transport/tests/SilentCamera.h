#pragma once
// A camera that completes the connection set-up and then never answers: the one behaviour the simulator cannot be
// made to show, for time-out tests.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "KtlModule.h"
#include "testsupport/TempDir.h"

namespace ktltest {

class SilentCamera {
public:
    explicit SilentCamera(LinkKind kind);
    ~SilentCamera();
    const std::string& endpoint() const { return m_endpoint; }

private:
    void serve();
    LinkKind m_kind;
    testsupport::TempDir m_dir;
    std::string m_endpoint;
    int m_listener = -1;
    std::vector<int> m_connections;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace ktltest
