#pragma once
// The received files being written, each noted in the recovery folder while its temporary exists, so that a later
// start can tell the temporaries this application wrote, and what each was to hold, from any other file of that
// name: a process killed between the write and the rename leaves a temporary that may hold the whole picture,
// which the camera has already deleted. A note is a hidden property list ".writing-<process>-<n>" naming the
// temporary (with its identity, taken once it was created), the name it was to be published under and its size. Notes
// are not synced: they are for a process that was killed, whose written pages the system keeps.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct WritingNote {
    std::string notePath;      // the note's own file
    std::string temporary;     // the temporary's full path
    std::string finalPath;     // the full path it was to be published under
    std::uint64_t size = 0;    // the bytes it was to hold
    std::uint64_t device = 0;  // the temporary's identity
    std::uint64_t inode = 0;
    std::int64_t birth = -1;   // its time of birth in nanoseconds, -1 where the file system keeps none
    std::int64_t process = 0;  // the process that wrote it
};

// Notes the temporary just created and open as fd in folder; the note's path, or empty when none could be written
// (the file is then written without one).
std::string NoteWriting(const std::string& folder, int fd, const std::string& temporary, const std::string& finalPath,
                        std::uint64_t size);
// The size of the note's temporary while it is the very file the note was made for: a regular file of this user's
// with the device, inode and (where the file system keeps one) time of birth noted, so that a file put in its place
// later is never taken for it, even where it got the same inode. Nothing otherwise.
std::optional<std::uint64_t> NotedFileSize(const WritingNote& note);
// Removes a note (nothing for an empty path).
void EndWritingNote(const std::string& notePath);
// The notes in folder of processes that no longer run, for a start-up before this process has written anything.
// Only regular files of this user with the note's name and form are read.
std::vector<WritingNote> LeftWritingNotes(const std::string& folder);
