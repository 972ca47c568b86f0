#pragma once
// Images are PNG files among a bundle's resources (Resources, then Resources/en.lproj), named with their extension.
#include <string>

#include <QPixmap>

#include "host/ui/Export.h"

namespace host {
class Bundle;
}

namespace host::ui {

// The image "name.png" of the bundle; a null pixmap when it is missing or unreadable.
HOST_UI_API QPixmap bundleImage(const host::Bundle& bundle, const std::string& fileName);

}  // namespace host::ui
