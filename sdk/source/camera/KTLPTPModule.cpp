#include "sdk/RSDKAPI.h"

// The transport module file names, indexed by transport: 0 USB, 1 IP. C linkage and visibility come from the
// declaration.
const char* KTLPTPModule[2] = {"KTLPTP.dylib", "KTLPTPIP.dylib"};
