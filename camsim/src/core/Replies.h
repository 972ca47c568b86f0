#pragma once
// Short forms of the camera's answers, for the operation handlers.
#include "Camera.h"
#include "ptp/Codes.h"

namespace camsim::reply {

inline Reply ok(std::vector<std::uint32_t> params = {})
{
    Reply r;
    r.code = ptp::rc::OK;
    r.params = std::move(params);
    return r;
}
inline Reply fail(std::uint16_t code)
{
    Reply r;
    r.code = code;
    return r;
}
inline Reply withData(std::vector<std::uint8_t> bytes, std::vector<std::uint32_t> params = {})
{
    Reply r = ok(std::move(params));
    r.data = DataOut::of(std::move(bytes));
    return r;
}

}  // namespace camsim::reply
