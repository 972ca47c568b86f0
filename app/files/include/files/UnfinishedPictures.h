#pragma once
// What a process killed while it saved a picture left behind: the temporaries that its writing notes name
// (WritingNotes.h). None is deleted while it holds any of the picture, whose only other copy the camera has
// already deleted: a temporary that holds all its bytes is published under the name it was to have (numbered when
// that name has been taken meanwhile), one that holds part of them is moved into the recovery folder, and an empty
// one is removed. A file no note names is not touched, whatever its name.
#include <cstdint>
#include <string>
#include <vector>

struct UnfinishedPicture {
    enum class Outcome {
        Published,  // whole: in place under its own name
        KeptPart,   // partial: in the recovery folder
        Removed,    // empty
        Left,       // could not be moved now; its note stays for the next start
    };
    Outcome outcome = Outcome::Left;
    std::string path;         // where the file is now (the temporary itself when removed or left)
    std::uint64_t bytes = 0;  // what it holds
    std::uint64_t size = 0;   // what it was to hold
};

// Finishes the pictures whose notes lie in the recovery folder, for a start-up before this process saves anything.
std::vector<UnfinishedPicture> FinishUnfinishedPictures(const std::string& recoveryFolder);
