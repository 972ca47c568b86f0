#pragma once
// The model-dependent module's export macro: its entry points and the functions it names are the only symbols
// a module bundle exports; everything else is compiled with hidden visibility.
#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))
