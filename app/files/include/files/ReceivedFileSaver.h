#pragma once
// Saving one received picture into the destination folder: the name (the camera's own, or the "SHOT" numbering),
// the write through a temporary name, the request for another folder while the folder cannot take the file, the
// picture kept in the recovery folder (or another folder of the user's) when the service stops before it could be
// saved, and the linked application
// for the file's kind. The tether service supplies the settings, the events and its stop signal through SaveHost.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "files/FolderRequest.h"
#include "files/SequencePairRecord.h"

// What saving reads of the settings record, re-read after every failed try.
struct SaveSettings {
    bool folderSync = false;
    std::string storageSavePath;
    std::string jpegAppPath, heifAppPath, rawAppPath;
    std::string jpegAppOption, rawAppOption;
};

// One picture read from the camera.
struct ReceivedPicture {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    unsigned format = 0;      // an ImageFormat (ravel/RavelTypes.h)
    bool flagged = false;     // the picture's maker note marks it (no pairing, the other uniqueness form)
    std::string captureDate;  // the capture date text
};

// Events raised while saving, as the camera session numbers them: 110 asks for a save folder (answered once the
// user has chosen), 126 withdraws that request (a retry succeeded, or the service stops), 127 tells that pictures
// were kept in the recovery folder.
enum : long {
    SAVE_EVENT_ASK_FOLDER = 110,
    SAVE_EVENT_STARTED = 124,
    SAVE_EVENT_ENDED = 125,
    SAVE_EVENT_FOLDER_REQUEST_WITHDRAWN = 126,
    SAVE_EVENT_PICTURES_RECOVERED = 127,
};

// The folder under the host product's folder that takes the pictures the service could not save before it stopped.
std::string RecoveredPicturesFolder(const std::string& defaultFolder);

class SaveHost {
public:
    virtual SaveSettings ReadSaveSettings() = 0;
    // The folder that holds ".seq": the save folder of the settings, or the settings folder when that is empty.
    virtual std::string NumberingFolder(const SaveSettings& settings) = 0;
    // Makes sure the host product's default folder exists.
    virtual void EnsureDefaultFolder() = 0;
    // Raises the event to the listeners and returns what the raise answers; 110 returns once the user answered.
    // Called from the saving threads and from the folder request's own thread.
    virtual long SendSaveEvent(long code) = 0;
    // Waits up to milliseconds; true when the service began stopping meanwhile.
    virtual bool WaitForStop(unsigned long milliseconds) = 0;
    // The recovery folder, created when missing; empty when there is none. It also holds the notes of the files
    // being written (WritingNotes.h).
    virtual std::string RecoveryFolder() = 0;

protected:
    ~SaveHost() = default;
};

class ReceivedFileSaver {
public:
    ReceivedFileSaver(SaveHost& host, SequencePairRecord& record) : m_host(host), m_record(record) {}

    // Saves the picture; key is the one MakeImageKey made and holds the final file name afterwards, savedPath the
    // file's full path. 0 when saved (linked application started or not), -1 when the service stopped first: the
    // picture is then in the recovery folder, or in one of EmergencyRecoveryFolders() (savedPath), when it could be
    // written there.
    int SaveImage(const ReceivedPicture& picture, const std::string& cameraFileName, std::string& key,
                  std::string& savedPath, const std::string& ownName, const std::string& folderName);

    // Starts the application linked to the picture's kind with the saved file; false when none is linked or it
    // could not be started.
    static bool LaunchLinkedApplicationFor(const SaveSettings& settings, unsigned format, const std::string& savedPath);

    // 2 while a folder request waits for its answer, else 0.
    std::uint32_t FolderRequestState() const { return m_request.State(); }
    // Withdraws an open folder request and waits up to milliseconds for its listeners to return; false when they
    // have not. The service calls it once its saving threads have ended.
    bool EndFolderRequest(unsigned long milliseconds) { return m_request.End(milliseconds); }

private:
    enum class TryResult { Saved, NamingFailed, WritingFailed, NameTaken };
    TryResult tryOnce(const ReceivedPicture& picture, const std::string& folder, const SaveSettings& settings,
                      const std::string& cameraBaseName, std::string& key, std::string& savedPath,
                      const std::string& ownName, const std::string& folderName);

    // Writes the picture into the recovery folder, or where that cannot take it into one of the user's folders
    // on another file system; -1 in every case (the service is stopping).
    int keepForRecovery(const ReceivedPicture& picture, const std::string& cameraFileName, const std::string& key,
                        const std::string& ownName, std::string& savedPath);
    // Writes the picture into folder under name or the first free name(n); false when the folder cannot take it.
    static bool keepIn(const std::string& folder, const std::string& name, const ReceivedPicture& picture,
                       const std::string& noteFolder, std::string& savedPath);

    SaveHost& m_host;
    SequencePairRecord& m_record;
    FolderRequest m_request{m_host};  // holds m_nFolderRequestState
    std::atomic<bool> m_recoveryAnnounced{false};
};
