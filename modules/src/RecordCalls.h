#pragma once
// The handlers of the calls for settings carried as records and texts. The camera keeps a record the host passes
// on unread as an AUINT8 array of exactly the record's size, by index where a call names one of several (a half,
// a custom white balance); the names of files and folders as texts. A record of another size, an index the call
// cannot name, or a text that does not fit the caller's buffer is refused, and nothing is written then.
#include "ModuleCalls.h"

namespace ombrix::module {

// (half 1 or 2, pointer to a 112-byte half of the finder's guide grid)
long getGuideGridHalf(long apiCode, RSDK_HANDLE camera, CallArgs args);
long setGuideGridHalf(long apiCode, RSDK_HANDLE camera, CallArgs args);
// (pointer to the 64-byte crop frame)
long getCropAreaFrame(long apiCode, RSDK_HANDLE camera, CallArgs args);
// (pointer to the focus limiter's 48-byte positions)
long getFocusLimiterPositions(long apiCode, RSDK_HANDLE camera, CallArgs args);
// (long* lower position, pointer to the focus limiter's 48-byte ranges)
long getFocusLimiterRanges(long apiCode, RSDK_HANDLE camera, CallArgs args);
// (white-balance mode 0x8008 to 0x800C, pointer to the custom white balance's 32-byte record)
long getCustomWhiteBalance(long apiCode, RSDK_HANDLE camera, CallArgs args);
long setCustomWhiteBalance(long apiCode, RSDK_HANDLE camera, CallArgs args);
// (kind 1 sRGB or 2 Adobe RGB, an 8-byte buffer, always terminated / the text)
long getFileNamePrefix(long apiCode, RSDK_HANDLE camera, CallArgs args);
long setFileNamePrefix(long apiCode, RSDK_HANDLE camera, CallArgs args);
// (1, a 6-byte buffer for the suffix, always terminated / the suffix, long* number / the number; 0 keeps it)
long getFolderNameSuffix(long apiCode, RSDK_HANDLE camera, CallArgs args);
long setFolderNameSuffix(long apiCode, RSDK_HANDLE camera, CallArgs args);

}  // namespace ombrix::module
