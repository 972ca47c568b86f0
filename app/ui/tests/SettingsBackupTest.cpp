// The settings backup and restore transfers against a camera session that records its calls.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "testsupport/TempDir.h"
#include "ui/SettingsBackup.h"

namespace {

// Runs the settings backup and restore against a recording camera and checks the alert text
// returned, the order of the calls and the bytes moved. An empty alert means success. The camera
// logs each call by name with its mode or kind, and returns the results a test has set. Both
// transfers take the camera's priority before touching its settings and must give it back on
// failure as well as success.
std::vector<std::uint8_t> blob(const std::string& text) { return {text.begin(), text.end()}; }

struct RecordingCamera : SettingsTransferCamera {
    std::vector<std::string> calls;
    // Six bytes, three of them unprintable, so a transfer that treated the settings as plain text
    // could be noticed.
    std::vector<std::uint8_t> settings = blob("OMB\x01\x02\x03");
    // All zero means every call succeeds; a test changes just the one it wants to fail.
    long getResult = 0, setResult = 0, setError = 0, check = 0;
    bool locked = false;
    std::vector<std::uint8_t> received;

    long SetForceMode(bool, long) override { return calls.push_back("force"), 0; }
    long SetAppCameraPriorityMode(long mode, long) override
    {
        return calls.push_back("priority" + std::to_string(mode)), 0;
    }
    void EnterCriticalSectionForBackup(int kind) override
    {
        calls.push_back("lock" + std::to_string(kind));
        locked = true;
    }
    void LeaveCriticalSectionForBackup(int kind) override
    {
        calls.push_back("unlock" + std::to_string(kind));
        locked = false;
    }
    // Made to be called twice: with a null buffer it reports only the size, then with a buffer of
    // at least that size it copies the bytes. On failure the size is left untouched.
    long GetBackupSettings(std::uint8_t* buffer, long* size, long) override
    {
        EXPECT_TRUE(locked) << "settings read outside the backup lock";
        calls.push_back(buffer ? "read" : "size");
        if (getResult != 0)
            return getResult;
        if (buffer)
            std::copy(settings.begin(), settings.end(), buffer);
        *size = static_cast<long>(settings.size());
        return 0;
    }
    long SetBackupSettings(const std::uint8_t* blob, long size, long, long* error) override
    {
        calls.push_back("write");
        // Copied here, so the test can compare the bytes after the transfer has finished with its
        // own buffer.
        received.assign(blob, blob + size);
        *error = setError;
        return setResult;
    }
    long CheckSettingsFormat(const std::uint8_t*, std::uint64_t) override { return calls.push_back("check"), check; }
};

std::vector<std::uint8_t> bytesOf(const std::string& path)
{
    // Binary mode keeps line ending translation from altering the bytes being compared.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SettingsBackup, BackupWritesTheBlobAndRestoreSendsItBack)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("KORVALUX_Q-M3.dat");
    RecordingCamera camera;
    EXPECT_EQ(RunSettingsBackup(camera, path), "");
    // The size and the data are read under one lock, so they belong together, and the lock is
    // released before the priority goes back.
    EXPECT_EQ(camera.calls,
              (std::vector<std::string>{"force", "priority2", "lock7", "size", "read", "unlock7", "priority1"}));
    EXPECT_EQ(bytesOf(path), camera.settings);

    // A fresh camera starts with an empty log and no received bytes.
    RecordingCamera other;
    EXPECT_EQ(RunSettingsRestore(other, path), "");
    // The format is checked before the camera's mode is touched, and restoring takes no backup
    // lock.
    EXPECT_EQ(other.calls, (std::vector<std::string>{"check", "force", "priority2", "write", "priority1"}));
    EXPECT_EQ(other.received, camera.settings);
}

TEST(SettingsBackup, EachFailureShowsItsAlertAndGivesThePriorityBack)
{
    testsupport::TempDir dir;
    {
        RecordingCamera camera;
        camera.getResult = -1;
        EXPECT_EQ(RunSettingsBackup(camera, dir.file("a.dat")), settingsbackup::kSaveError);
        EXPECT_EQ(camera.calls.back(), "priority1");
    }
    {
        RecordingCamera camera;
        // The calls still succeed here, but a backup of no bytes has to count as a failure.
        camera.settings.clear();
        EXPECT_EQ(RunSettingsBackup(camera, dir.file("b.dat")), settingsbackup::kSaveError) << "size 0";
    }
    {
        RecordingCamera camera;
        // The folder does not exist, so the file cannot be created even though the camera
        // delivered its settings.
        EXPECT_EQ(RunSettingsBackup(camera, dir.file("missing/c.dat")), settingsbackup::kSaveError) << "write fails";
        EXPECT_EQ(camera.calls.back(), "priority1");
    }
    std::ofstream(dir.file("good.dat")) << "settings";
    struct Case {
        long check, setResult, setError;
        const char* alert;
    };
    // A failed write has two alerts: the camera's refusal of the data blames the file, and a
    // different error code gives the load alert.
    const Case cases[] = {{settingsbackup::kFormatRefused, 0, 0, settingsbackup::kFileError},
                          {0, -1, settingsbackup::kCameraRefusedBlob, settingsbackup::kFileError},
                          {0, -1, 0x2005, settingsbackup::kLoadError},
                          {0, 0, 0, ""}};
    for (const Case& c : cases) {
        RecordingCamera camera;
        camera.check = c.check;
        camera.setResult = c.setResult;
        camera.setError = c.setError;
        EXPECT_EQ(RunSettingsRestore(camera, dir.file("good.dat")), c.alert) << c.check << " " << c.setError;
        if (c.check != settingsbackup::kFormatRefused)
            EXPECT_EQ(camera.calls.back(), "priority1");
        else
            EXPECT_EQ(camera.calls, std::vector<std::string>{"check"}) << "a refused file changes nothing";
    }
    RecordingCamera camera;
    EXPECT_EQ(RunSettingsRestore(camera, dir.file("none.dat")), settingsbackup::kLoadError);
    // The file is read first, so when that fails the camera sees no call, not even the format
    // check.
    EXPECT_TRUE(camera.calls.empty());
}

}  // namespace
