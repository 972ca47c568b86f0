#pragma once
// A rotating text log in the resources folder of a bundle ("ModelCommonAPILog.txt", up to five backups of at most
// 1 MiB each). The SDK's trace calls do not write to it; it serves whoever creates one.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace host {
class Bundle;
}

class CDebugLogMac {
public:
    static constexpr const char* LOG_NAME = "ModelCommonAPILog";
    static constexpr const char* LOG_EXTENSION = ".txt";

    // bundle NULL: the main bundle. The bundle is retained for the life of the log.
    explicit CDebugLogMac(host::Bundle* bundle);
    virtual ~CDebugLogMac();
    CDebugLogMac(const CDebugLogMac&) = delete;
    CDebugLogMac& operator=(const CDebugLogMac&) = delete;

    bool LOG_Start(bool backup);
    void LOG_End();
    void PrintFormat(const char* format, va_list arguments);
    void PrintMemory(const unsigned char* bytes, unsigned short size);
    void CreateBinaryFile() {}
    void OutputFile() {}

    void SetBackupCount(int count) { m_iBackupCount = count; }
    void SetSizeLimit(std::uint64_t bytes) { m_ullSizeLimit = bytes; }
    const std::string& LogPath() const { return m_logPath; }
    int FileIndex() const { return m_iFileIndex; }

private:
    void backupLogFile(const std::string& folder);
    void AddLine(const std::string& text);
    void AddLog(const std::string& text);
    void checkFileSizeAndBackup();

    host::Bundle* m_bundle;
    std::string m_logPath;
    std::mutex m_mutex;
    FILE* m_stream = nullptr;
    int m_iFileIndex = 1;
    int m_iBackupCount = 5;
    std::uint64_t m_ullSizeLimit = 0x100000;
};
