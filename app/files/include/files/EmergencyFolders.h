#pragma once
// Where a picture goes that neither its save folder nor the recovery folder could take when the service stopped
// (both on one full file system, say): folders of this user's on other file systems, "Ombrix-Recovered" in
// $XDG_RUNTIME_DIR and "Ombrix-Recovered-<uid>" in the temporary folder. Each is made 0700 when missing and passed
// over when it is a link, no folder, another user's or writable by others.
#include <string>
#include <vector>

// The usable folders, in the order they are to be tried.
std::vector<std::string> EmergencyRecoveryFolders();
