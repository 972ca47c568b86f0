// The camera's properties for battery and media cards.
//
// The battery is the pair of the main table (0xD36A levels, 0xD36B ratios text). The cards:
// - 0xD20D media capacity: an AUINT32 of four values per card slot 1-3 (slot 3 on a body with a third slot only)
// (remaining pictures, remaining movie
//   seconds, free and total megabytes); index 0, the property's own value, is the card of a one-slot body.
// - 0xD211 media status: a UINT16 per card slot 1-3 (index 0 again the one-slot body's card): 0 no card, 1, 2
//   and 4 a card ready to record, 3 and 9 a card that cannot record.
// Both are the camera's own report: the host cannot write them. A format of a card (0xD17F at the slot's index)
// gives that slot its whole capacity and a ready status.
#include "PropertyGroups.h"

#include "PropertyDescriptions.h"
#include "PropertyTable.h"
#include "camsim/VendorCodes.h"
#include "ptp/Codes.h"

namespace camsim {

namespace {

constexpr std::uint32_t kCardSlots = 3;

ptp::DevicePropDesc mediaCapacity()
{
    return array(prop::MediaCapacity, ptp::dt::UInt32, false, {1480, 5400, 30210, 61024});
}

ptp::DevicePropDesc mediaStatus() { return readOnly(list(prop::MediaStatus, ptp::dt::UInt16, 1, {0, 1, 2, 3, 4, 9})); }

}  // namespace

std::uint32_t cardSlots(const std::string& model) { return model == "VLM90 II" ? kCardSlots : kCardSlots - 1; }

const std::vector<std::uint16_t>& cardSlotProperties()
{
    static const std::vector<std::uint16_t> codes = {prop::MediaCapacity, prop::MediaStatus, prop::CardCommand};
    return codes;
}

PropertyGroup statusProperties()
{
    return {{mediaCapacity(), mediaStatus()}, {{prop::MediaCapacity, kCardSlots}, {prop::MediaStatus, kCardSlots}}, {}};
}

}  // namespace camsim
