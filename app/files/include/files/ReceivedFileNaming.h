#pragma once
// Names of received files: a key per file, "SHOT" base names counted through the numbering folder's ".seq" file,
// one base name for both files of a pair, and names that overwrite nothing in the destination folder.
#include <atomic>
#include <string>
#include <vector>

#include "files/SequencePairRecord.h"
#include "ravel/RavelTypes.h"

// Advanced once before the key of each first file of a shot; the first shot of the process uses 101.
extern std::atomic<int> g_nShotCounter;

// "SHOT%04d.<ext>" by format (an ImageFormat) without a camera file name, else "<counter>-<camera file name>".
// Unless second, the shot counter advances first.
std::string MakeImageKey(unsigned formatCode, const std::string& cameraFileName, bool second);

// A base name from ".seq" in numberingFolder, tested against destination; empty when ".seq" cannot be read or
// written or every number is taken. With flag clear, the partner of a file already saved gets that file's name,
// and the name chosen is remembered.
std::string GetSequenceFileName(SequencePairRecord& record, const std::string& numberingFolder,
                                const std::string& destination, const std::string& cameraBaseName,
                                const std::string& captureDate, bool flag);

// The file name (no folder) for key: the ".seq" name, or when there is none the first free "SHOT%04d(n)" of the
// destination, each with the key's extension.
std::string MakeSaveFileName(SequencePairRecord& record, const std::string& numberingFolder,
                             const std::string& destination, const std::string& key, const std::string& cameraBaseName,
                             const std::string& captureDate, bool flag);

// Whether candidate is free among names: no name begins with its base name (ASCII case ignored); for the partner
// of a saved file also when such names exist but none begins with the whole candidate.
bool IsFileNameFree(const std::vector<std::string>& names, const std::string& candidate, bool paired);

// Makes key unique in folder ("stem(n).ext" when taken) and turns folder into the file's full path. Returns 1.
// With the pair record: a partner takes the saved file's base name, and the name taken is remembered.
int MakeUniqueFileName(SequencePairRecord& record, std::string& folder, std::string& key,
                       const std::string& cameraBaseName, const std::string& captureDate);
// The form for flagged pictures: names compared with their last four characters cut off.
int MakeUniqueFileName(std::string& folder, std::string& key);

// name, or "stem(n).ext" for n >= 1.
std::string NumberedFileName(const std::string& name, int n);

// The text with everything from the last occurrence of pattern on replaced; unchanged without one.
std::string ReplaceFromLast(const std::string& text, const std::string& pattern, const std::string& replacement);
// The part after the last "/", then after the last "-".
std::string KeyToCameraFileName(const std::string& pathOrKey);
// The text after the last "." is exactly "RQX".
bool IsRawExtension(const std::string& fileName);
// 1 for "RQX", 2 for "heic" (exact case), 0 otherwise.
int GetExtensionKind(const std::string& fileName);
// ".JPG" and ".RQX" are transferable, ".heic" when transferHeif; compared without regard to case.
bool IsTransferableFile(const std::string& fileName, bool transferHeif);
