/*
 * Reads or writes one integer at the index in the first argument, after resolving the API code to
 * a property and checking the index, which is then narrowed to 32 bits.
 */
#include "IndexedCalls.h"

#include "PropertyCalls.h"

namespace ombrix::module {

long getIndexedValue(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    long* out = args.pointer<long>(1);
    const auto property = propertyOfCall(apiCode, camera);
    if (out == nullptr || !property || !args.isIndex(0))
        return -1;
    // The value is held locally first, so *out changes only when the read succeeds.
    const auto value = readDescribedInteger(camera, *property, static_cast<std::uint32_t>(args.value(0)));
    if (!value)
        return -1;
    *out = *value;
    return 0;
}

long setIndexedValue(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    const auto property = propertyOfCall(apiCode, camera);
    if (!property || !args.isIndex(0))
        return -1;
    return writeDescribedInteger(camera, *property, args.value(1), static_cast<std::uint32_t>(args.value(0))) ? 0 : -1;
}

}  // namespace ombrix::module
