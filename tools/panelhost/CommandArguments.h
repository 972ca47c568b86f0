#pragma once
// What the panel host's commands share for their arguments and replies.
#include <string>

// The reply of a command that failed.
std::string CommandError(const std::string& why);
// A whole decimal number within [low, high], nothing after its digits.
bool WholeNumber(const std::string& text, long low, long high, long* out);
