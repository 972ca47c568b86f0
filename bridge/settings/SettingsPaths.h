#pragma once
// The files of the settings folder and of the bridge bundle's folder.
#include <optional>
#include <string>

#include "host/PropertyList.h"

std::string SettingsFilePath();          // <settings folder>/settings.plist
std::string FallbackSettingsFilePath();  // <folder of the bridge bundle>/settings.plist, read in its place
std::string ShortcutFilePath();          // <settings folder>/Shortcut.plist
std::string ShortcutDefaultFilePath();   // <folder of the bridge bundle>/ShortcutDefault.plist
// The file's dictionary; none, with the reason in why, for a file that cannot be read as one.
std::optional<host::plist::Dictionary> readSettingsDictionary(const std::string& path, std::string* why = nullptr);
