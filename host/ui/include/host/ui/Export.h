#pragma once
// The UI layer is one shared library per process; everything it declares with HOST_UI_API is its interface.
#define HOST_UI_API __attribute__((visibility("default")))
