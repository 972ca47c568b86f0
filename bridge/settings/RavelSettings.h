#pragma once
// The settings shared with the host: "settings.plist" in the host product's settings folder, the folders beside
// it, the option word that names the host product and the two backup locks the host takes around a camera-settings
// backup. Paths are UTF-8; the char* forms write at most RAVEL_PATH_TEXT bytes, cut and always terminated.
#include <string>

#include "ravel/RavelExport.h"
#include "ravel/RavelProperty.h"
#include "ravel/RavelTypes.h"

extern "C" {
// OPTION_ bits, 0 until the host sets them.
RAVEL_EXPORT extern unsigned long g_dwRavelOptions;
}

// Fills the record from the settings file, creating the file first when neither it nor the fallback file beside
// the bridge exists. Always 0.
int ReadProperty(_RAVEL_PROPERTY* record);
// Writes the record's twenty keys over the settings file. Always 0.
int WriteProperty(_RAVEL_PROPERTY* record);
// Sets info's boUseSerialTag from the key "UseSerialTag".
void ReadUseSerialTag(_RAVEL_INFO* info);

// The host folder, or its settings folder ("CONDITIONS") when conditions is true.
std::string DefaultPath(bool conditions);
void MakeDafaultPathForMac(char* out, bool conditions);
// As MakeDafaultPathForMac, creating the folder (with its parents) when missing.
void GetDefaultPath(char* out, bool conditions);
// Creates the settings folder (with its parents) when missing, before its files are read or written.
void EnsureSettingsFolder();
// The documents-side folder: Documents/KORVALUX, then "CONDITIONS" when asked, else "Ombrix" for the main program.
std::string UserDocumentsPath(bool conditions);
void GetUserDocumentsPath(char* out, bool conditions);
// Pictures/KORVALUX, created when missing.
std::string UserPicturesPath();
void GetUserPicturesPath(char* out);
// The one-time migration of an older settings folder into the settings folder.
void CopySettingsFiles();
void SetRavelOption(unsigned long options);
void EnterCriticalSectionForBackup(int index);
void LeaveCriticalSectionForBackup(int index);
