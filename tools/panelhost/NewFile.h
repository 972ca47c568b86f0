#pragma once
// Files the panel host's commands write: always new ones, so that a command never writes over a file or through a
// link somebody put in its place.
#include <cstddef>
#include <cstdint>
#include <string>

// Writes the bytes into a new file. False, with the reason in *why, when the file exists or cannot be created, or
// when the bytes cannot all be written (the partial file is removed).
bool WriteNewFile(const std::string& path, const std::uint8_t* bytes, std::size_t size, std::string* why);
