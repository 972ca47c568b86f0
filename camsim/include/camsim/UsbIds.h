#pragma once
// The USB identity of the simulated bodies: the maker's vendor identifier (kKorvaluxVendorId) and a product
// identifier of each model, as a camera's device descriptor gives them.
#include <cstdint>
#include <string>
#include <vector>

namespace camsim {

// The product identifier of a model; kProductId for a body the table does not list.
std::uint16_t usbProductId(const std::string& model);
// The bodies the table lists, in its order: the models the camsim command offers.
std::vector<std::string> modelNames();

}  // namespace camsim
