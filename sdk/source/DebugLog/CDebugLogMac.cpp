/*
 * Writes a text log into a bundle's resources folder and moves it to a numbered backup once it
 * reaches the size limit. PrintFormat and PrintMemory take the mutex and hand their lines down to
 * AddLine, which writes, flushes and checks the size. A full file leads from there back into
 * LOG_Start, which therefore runs with the mutex held and must not lock it again. Without an open
 * stream, lines are dropped.
 */
#include "DebugLog/CDebugLogMac.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>

#include "host/Bundle.h"

namespace {

constexpr std::size_t kMaxLineBytes = 1023;

bool exists(const std::string& path, struct stat* st = nullptr)
{
    struct stat local {};
    return ::stat(path.c_str(), st != nullptr ? st : &local) == 0;
}

std::string backupName(const std::string& folder, int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "_%03d", i);
    return folder + CDebugLogMac::LOG_NAME + name + CDebugLogMac::LOG_EXTENSION;
}

}  // namespace

CDebugLogMac::CDebugLogMac(host::Bundle* bundle) : m_bundle(bundle)
{
    if (m_bundle != nullptr)
        m_bundle->retain();
}

CDebugLogMac::~CDebugLogMac()
{
    LOG_End();
    if (m_bundle != nullptr)
        m_bundle->release();
}

// Returns false only when there is no bundle; a file that could not be opened still gives true.
// Without backup, an existing log is continued under a new header.
bool CDebugLogMac::LOG_Start(bool backup)
{
    host::Bundle* bundle = m_bundle != nullptr ? m_bundle : host::Bundle::main();
    if (bundle == nullptr)
        return false;
    const std::string folder = bundle->resourcesPath() + "/";
    if (backup)
        backupLogFile(folder);
    m_logPath = folder + LOG_NAME + LOG_EXTENSION;
    if (m_stream != nullptr)
        std::fclose(m_stream);
    m_stream = std::fopen(m_logPath.c_str(), "ae");
    if (m_stream != nullptr) {
        const std::string slashes(112, '/');
        char index[64];
        std::snprintf(index, sizeof index, "//    File index = %d", m_iFileIndex);
        // Written straight to the stream and not through AddLine, so a size limit smaller than
        // this header cannot start a rotation from within LOG_Start.
        for (const std::string& line :
             {std::string(), slashes, std::string("//"), std::string(index),
              std::string("//    Model common SDK debug log file"), std::string("//"), slashes, std::string(),
              std::string("[Now time]"), std::string("           [Thread ID (Low uint16)]"), std::string()})
            std::fprintf(m_stream, "%s\n", line.c_str());
        std::fflush(m_stream);
    }
    return true;
}

// Takes the first free number from 1 to m_iBackupCount. With none free it replaces the backup with
// the oldest modification time, the lower number on a tie: with five backups and _003 the oldest,
// the log becomes _003. A count below 1 deletes the log instead.
void CDebugLogMac::backupLogFile(const std::string& folder)
{
    const std::string log = folder + LOG_NAME + LOG_EXTENSION;
    if (!exists(log))
        return;
    if (m_iBackupCount < 1) {
        std::remove(log.c_str());
        return;
    }
    for (int i = 1; i <= m_iBackupCount; ++i) {
        if (!exists(backupName(folder, i))) {
            std::rename(log.c_str(), backupName(folder, i).c_str());
            return;
        }
    }
    // Every backup name is taken: the oldest backup makes room.
    int oldest = 1;
    struct timespec oldestTime {};
    for (int i = 1; i <= m_iBackupCount; ++i) {
        struct stat st {};
        if (exists(backupName(folder, i), &st) &&
            (i == 1 || st.st_mtim.tv_sec < oldestTime.tv_sec ||
             (st.st_mtim.tv_sec == oldestTime.tv_sec && st.st_mtim.tv_nsec < oldestTime.tv_nsec))) {
            oldest = i;
            oldestTime = st.st_mtim;
        }
    }
    std::remove(backupName(folder, oldest).c_str());
    std::rename(log.c_str(), backupName(folder, oldest).c_str());
}

// The caller must hold m_mutex. The flush precedes the size check because stat does not see
// buffered bytes. As the check follows the write, a file can end somewhat above the limit.
void CDebugLogMac::AddLine(const std::string& text)
{
    if (m_stream == nullptr)
        return;
    std::fprintf(m_stream, "%s\n", text.substr(0, kMaxLineBytes).c_str());
    std::fflush(m_stream);
    checkFileSizeAndBackup();
}

void CDebugLogMac::AddLog(const std::string& text)
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const double fraction = duration<double>(now.time_since_epoch()).count() - static_cast<double>(seconds);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    char head[96];
    std::snprintf(head, sizeof head, "[%04d/%02d/%02d %02d:%02d:%02.03f] [%016llX] ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec + fraction,
                  static_cast<unsigned long long>(syscall(SYS_gettid)));
    // The prefix counts towards AddLine's 1023 bytes, so a text that fills PrintFormat's buffer
    // loses its end.
    AddLine(head + text);
}

void CDebugLogMac::PrintFormat(const char* format, va_list arguments)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    char text[kMaxLineBytes + 1];
    std::vsnprintf(text, sizeof text, format, arguments);
    AddLog(text);
}

void CDebugLogMac::PrintMemory(const unsigned char* bytes, unsigned short size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    AddLine("\t +0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F");
    // offset must be wider than size: in 16 bits, with a size of 65535, it would wrap from 65520
    // to 0 and the loop would not end.
    for (unsigned int offset = 0; offset < size; offset += 16) {
        std::string line(54, ' ');
        char field[8];
        std::snprintf(field, sizeof field, "%04X", offset);
        line.replace(0, 4, field);
        std::string chars;
        for (unsigned int i = 0; i < 16 && offset + i < size; ++i) {
            unsigned char b = bytes[offset + i];
            std::snprintf(field, sizeof field, "%02X", b);
            // Byte 0 goes to column 5 and byte 15 to column 50. The line stays 54 wide, so the
            // characters line up even on a short last row.
            line.replace(5 + 3 * i, 2, field);
            chars += (b < 32 || b > 127) ? '.' : static_cast<char>(b);
        }
        AddLine(line + chars);
    }
}

void CDebugLogMac::checkFileSizeAndBackup()
{
    struct stat st {};
    // A limit of 0 turns rotation off.
    if (m_ullSizeLimit == 0 || !exists(m_logPath, &st) || static_cast<std::uint64_t>(st.st_size) < m_ullSizeLimit)
        return;
    // Raised before LOG_Start, whose header prints it.
    ++m_iFileIndex;
    std::fclose(m_stream);
    // Cleared so that LOG_Start does not close the same stream again.
    m_stream = nullptr;
    LOG_Start(true);
}

void CDebugLogMac::LOG_End()
{
    if (m_stream != nullptr) {
        std::fclose(m_stream);
        m_stream = nullptr;
    }
}
