#pragma once
// The user's folders, as the XDG conventions place them.
#include <string>

#include "host/Export.h"

namespace host::folders {

HOST_API std::string home();                // $HOME
HOST_API std::string applicationSupport();  // $XDG_DATA_HOME, default ~/.local/share
HOST_API std::string documents();           // XDG_DOCUMENTS_DIR of ~/.config/user-dirs.dirs, default ~/Documents
HOST_API std::string pictures();            // XDG_PICTURES_DIR, default ~/Pictures

}  // namespace host::folders
