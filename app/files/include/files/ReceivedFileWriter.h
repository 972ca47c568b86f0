#pragma once
// Writes one received file so that no reader ever sees it half-written, nothing existing is replaced and a file
// reported saved outlasts a power cut: the bytes go into a new temporary file beside the final name and are synced,
// the file is then published with a rename that refuses to replace, and the folder is synced.
#include <cstddef>
#include <string>

enum class WriteOutcome {
    Saved,        // the file is in place under its final name
    OpenFailed,   // the temporary file could not be created (folder missing, not writable, name refused)
    NameTaken,    // the temporary or the final name exists now: name the file again
    WriteFailed,  // the bytes could not all be written or the file not published (disk full); nothing is left
};

// The temporary path for finalPath: the folder, the file name without its extension, then ".___" (".____" for a
// HEIF picture). Only the file name is cut at its last ".", never a folder of the path.
std::string TemporaryPathFor(const std::string& finalPath, bool heif);

// Whether a file name has the form of our temporary names: an extension of three or more underscores and nothing
// else. No saved file ever has such a name.
bool IsTemporaryName(const std::string& name);

// Writes size bytes of data to a new temporary file, syncs them, publishes it as finalPath and syncs the folder.
// While the temporary exists it is noted in noteFolder (WritingNotes.h) when one is given. On every outcome but
// Saved nothing written by the call is left behind.
WriteOutcome WriteReceivedFile(const std::string& finalPath, const void* data, std::size_t size, bool heif,
                               const std::string& noteFolder = std::string());

// Syncs the folder that holds path, so that a rename or creation in it outlasts a power cut.
bool SyncFolderOf(const std::string& path);

// Renames from to to unless to exists (then false with errno EEXIST). Uses the kernel's no-replace rename; where
// the file system has none, a link and unlink; where it has no links either, PublishByPlaceholder.
bool RenameNoReplace(const std::string& from, const std::string& to);

// Claims the name to by creating it exclusively (an existing name: false with errno EEXIST), then renames from
// over that empty placeholder of ours. A failed rename removes the placeholder again.
bool PublishByPlaceholder(const std::string& from, const std::string& to);
