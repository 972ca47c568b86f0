// The camera's properties for capability calls.
//
// The lens zoom operations (0xD1B8) are a read-only UINT16 array holding two lists, each as its count followed
// by its values: the operations the lens takes (1 drive, 2 stop) and the directions a drive takes (0 to the wide
// end, 1 to the tele end).
//
// The AF modes and the focus area's range, which the other capability calls read, are described with the
// AF-setting slots' properties.
#include "PropertyGroups.h"

#include "PropertyDescriptions.h"
#include "camsim/VendorCodes.h"
#include "ptp/Codes.h"

namespace camsim {

namespace {

namespace dt = ptp::dt;
using ptp::DevicePropDesc;

DevicePropDesc lensZoomOperations() { return array(prop::LensZoomOperations, dt::UInt16, false, {2, 1, 2, 2, 0, 1}); }

}  // namespace

PropertyGroup capabilityProperties()
{
    PropertyGroup group;
    group.properties.push_back(lensZoomOperations());
    return group;
}

}  // namespace camsim
