#pragma once
// The camera SDK deliverable's export macro: everything else in the SDK is compiled with hidden visibility.
#define RSDK_EXPORT extern "C" __attribute__((visibility("default")))
