#pragma once
// The handlers of the calls whose arguments are the call's own (ServedCodes.def's MD_CALL lines): several values,
// indexes, records and texts. Each gets the API code, the camera and the arguments as the SDK passed them, and
// answers 0 or -1; it writes a caller's buffer only within the size the call's convention gives it.
#include <cstdint>

#include "sdk/RSDKTypes.h"

namespace ombrix::module {

// The arguments of a call: long words, pointers included.
struct CallArgs {
    const long* words;
    long count;

    long value(long i) const { return i < count ? words[i] : 0; }
    // Argument i as an index the camera can be asked for: it travels as a 32-bit parameter.
    bool isIndex(long i) const { return value(i) >= 0 && value(i) <= 0xFFFFFFFFL; }
    template <typename T>
    T* pointer(long i) const
    {
        return reinterpret_cast<T*>(static_cast<std::intptr_t>(value(i)));
    }
};

using CallHandler = long (*)(long apiCode, RSDK_HANDLE camera, CallArgs args);

}  // namespace ombrix::module
