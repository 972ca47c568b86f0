#pragma once
// The process-wide count of open camera sessions, kept by the open and close commands.

class CCommandOpenClose {
public:
    static constexpr long MAX_SESSION_COUNT = 64;

    static void InitializeSessionInfo() { st_SessionCount = 0; }
    static long GetSessionCount() { return st_SessionCount; }
    static void AddSession() { ++st_SessionCount; }
    static void RemoveSession() {
        if (st_SessionCount > 0)
            --st_SessionCount;
    }

private:
    static long st_SessionCount;
};
