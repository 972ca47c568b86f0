#include "IndexedCalls.h"

#include "PropertyCalls.h"
#include "PropertyValue.h"

namespace ombrix::module {

long getIndexedValue(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    long* out = args.pointer<long>(1);
    const auto property = propertyOfCall(apiCode, camera);
    if (out == nullptr || !property || !args.isIndex(0))
        return -1;
    const auto type = describedIntegerType(camera, *property);
    if (!type)
        return -1;
    const auto value = readInteger(camera, *property, static_cast<std::uint16_t>(*type),
                                   static_cast<std::uint32_t>(args.value(0)));
    if (!value)
        return -1;
    *out = static_cast<long>(*value);
    return 0;
}

long setIndexedValue(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    const auto property = propertyOfCall(apiCode, camera);
    if (!property || !args.isIndex(0))
        return -1;
    const auto type = describedIntegerType(camera, *property);
    if (!type)
        return -1;
    return writeInteger(camera, *property, static_cast<std::uint16_t>(*type), args.value(1),
                        static_cast<std::uint32_t>(args.value(0)))
               ? 0
               : -1;
}

} // namespace ombrix::module
