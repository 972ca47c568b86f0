#pragma once
// The simulated bodies a suite runs a test over, one case each.
#include <string>
#include <vector>

namespace camsim::testing {

// Every body camsim offers but those named.
std::vector<std::string> bodiesExcept(const std::vector<std::string>& left);
// A body's model name as a test's name: its letters and digits ("VLM90 II" gives "VLM90II").
std::string bodyTestName(const std::string& model);

}  // namespace camsim::testing
