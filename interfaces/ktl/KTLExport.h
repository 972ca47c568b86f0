#pragma once
// The transport modules' export macro: each module exports exactly the 31 KTL_ functions, with C linkage.
#define KTL_EXPORT extern "C" __attribute__((visibility("default")))
