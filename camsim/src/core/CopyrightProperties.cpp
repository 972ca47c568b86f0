// The camera's properties for the copyright texts.
#include "PropertyGroups.h"

#include "PropertyDescriptions.h"
#include "camsim/VendorCodes.h"

namespace camsim {

// The camera keeps its two copyright texts (the author and the notice it writes into every picture) as the text
// values of 0xD215 at index 1 and index 2; the property's own value is not used. Both start empty, as on a
// camera nobody has set up yet. A text longer than PTP's 254 characters never reaches the camera whole, so the
// host refuses it before sending.
PropertyGroup copyrightProperties() { return {{text(prop::Copyright, true, "")}, {{prop::Copyright, 2}}}; }

}  // namespace camsim
