#pragma once
// The camera's live-view clock: a thread of its own that runs one piece of work per frame period, at a rate that
// can change while it runs (0: none). It starts with the camera and ends before the camera's state goes.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace camsim {

class LiveViewStream {
public:
    ~LiveViewStream();  // stop
    // Runs frame() once per period from now on; frame decides itself whether live view runs.
    void start(double framesPerSecond, std::function<void()> frame);
    void setFramesPerSecond(double framesPerSecond);
    double framesPerSecond() const;
    // Ends the thread; a frame being made completes first.
    void stop();

private:
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    double m_fps = 0;
    bool m_stopped = false;
    std::function<void()> m_frame;
    std::thread m_thread;
};

}  // namespace camsim
