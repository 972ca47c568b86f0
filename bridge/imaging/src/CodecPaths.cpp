/*
 * Stores the vector codec switch and answers vectorCodec through haveAVX2.
 */
#include "imaging/CodecPaths.h"

#include "CpuFeatures.h"

namespace imaging {

void setVectorCodec(bool enabled) { g_vectorCodec.store(enabled, std::memory_order_relaxed); }

bool vectorCodec() { return haveAVX2(); }

}  // namespace imaging
