#pragma once
// The panel framework is one shared library in the application bundle's Frameworks folder; everything it declares
// with PANELS_API is its interface. What it uses of the camera session, the property values and the platform layer
// it takes from the executable that links it, so that the process holds one session and one debug log.
#define PANELS_API __attribute__((visibility("default")))
