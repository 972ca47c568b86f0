#pragma once
// Localized texts for widgets, from a bundle's ".strings" tables (host/core); a missing key gives the key itself.
#include <string>

#include <QString>

#include "host/ui/Export.h"

namespace host {
class Bundle;
}

namespace host::ui {

HOST_UI_API QString localizedText(const host::Bundle& bundle, const std::string& key,
                                  const std::string& table = "Localizable");

}  // namespace host::ui
