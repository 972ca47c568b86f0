#pragma once
// The files of the settings folder and of the bridge bundle's folder.
#include <string>

#include "host/PropertyList.h"

std::string SettingsFilePath();          // <settings folder>/settings.plist
std::string FallbackSettingsFilePath();  // <folder of the bridge bundle>/settings.plist, read in its place
std::string ShortcutFilePath();          // <settings folder>/Shortcut.plist
std::string ShortcutDefaultFilePath();   // <folder of the bridge bundle>/ShortcutDefault.plist
// The file's dictionary; an unreadable file gives an empty one (logged).
host::plist::Dictionary readSettingsDictionary(const std::string& path);
