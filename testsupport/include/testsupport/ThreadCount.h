#pragma once
#include <initializer_list>
#include <string>

namespace testsupport {

// The names of this process's threads, one per line (their /proc comm texts).
std::string threadNames();

// The number of this process's threads, leaving out those whose name is in `ignored` (names without the newline).
// Under ThreadSanitizer the sanitizer's own background thread is started first, so that it does not appear between
// two counts.
int threadCount(std::initializer_list<const char*> ignored = {});

}  // namespace testsupport
