#pragma once
// The bridge deliverable's export macro. The shared platform layer and the image file library are linked into
// the bridge, which exports their interface functions; the application links the same code and, being an
// executable, exports nothing.
#define RAVEL_EXPORT __attribute__((visibility("default")))
