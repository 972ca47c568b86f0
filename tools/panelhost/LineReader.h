#pragma once
// Reads standard input line by line on a thread of its own and hands each line on; the end of input is handed on
// as a line without a value, once. It can be stopped while it waits.
#include <functional>
#include <optional>
#include <string>
#include <thread>

class LineReader {
public:
    using Handler = std::function<void(std::optional<std::string> line)>;

    LineReader() = default;
    ~LineReader();  // Stop
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // False when the thread's wake-up pipe cannot be made.
    bool Start(Handler handler);
    // Ends the thread; a line it was reading is dropped.
    void Stop();

private:
    void Run();

    Handler m_handler;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};
