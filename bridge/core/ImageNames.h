#pragma once
// Text helpers for the camera's own path of an image (maker-note tag 0x1439, written with '\' separators), and
// the forms its names take before they leave the bridge.
#include <cstddef>
#include <cstdint>
#include <string>

// In place: removes leading and trailing white space.
void Trim(char* text);
// In place: keeps what follows the last '\' (the whole text without one).
void GetFileName(char* text);
// In place: keeps the text between the previous '\' (or the start) and the last '\'; empty without a '\'.
void GetFolderName(char* text);

// A camera-supplied name as one safe path component: '/', '\', control characters and DEL become '_', leading
// dots are dropped, and the result is cut (on a character boundary) to maxBytes.
std::string safeNameComponent(const std::string& name, std::size_t maxBytes);

// The generated file name of a shot: the counter modulo 100,000,000 as eight digits and the kind's extension.
std::string generatedFileName(std::uint32_t shotCounter, unsigned int format);
