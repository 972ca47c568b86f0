// The camera's properties for the copyright texts.
#include "PropertyGroups.h"

#include <string>

#include "camsim/VendorCodes.h"
#include "ptp/Codes.h"

namespace camsim {

// The camera keeps its two copyright texts (the author and the notice it writes into every picture) as the text
// values of 0xD215 at index 1 and index 2; the property's own value is not used. Both start empty, as on a
// camera nobody has set up yet. A text longer than PTP's 254 characters never reaches the camera whole, so the
// host refuses it before sending.
PropertyGroup copyrightProperties() {
    ptp::DevicePropDesc texts;
    texts.propertyCode = prop::Copyright;
    texts.dataType = ptp::dt::Str;
    texts.getSet = 1;
    texts.factoryDefault = texts.current = std::string();
    texts.minimum = texts.maximum = texts.step = std::string();
    return {{texts}, {{prop::Copyright, 2}}};
}

} // namespace camsim
