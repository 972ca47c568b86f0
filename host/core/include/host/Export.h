#pragma once
// The host layer is one shared library per process; everything it declares with HOST_API is its interface.
#define HOST_API __attribute__((visibility("default")))
