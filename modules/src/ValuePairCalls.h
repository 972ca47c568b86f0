#pragma once
// The handlers of the calls for settings read and written as several values.
//
// How the camera carries them (one GetDevicePropValue or SetDevicePropValue per value, the second parameter an
// index): a pair of integers is the property's own value and its index 1 (the monochrome colour, the crop
// mode with its crop state); the white-balance tune is the red shift in the call's property and the blue
// shift in the property after it, at index 0 for the white-balance mode in effect and at index i for the i-th
// mode the camera lists; fixed groups of words (command-dial status, function-category locks, focus-limiter
// position, custom focus-area size) are integer arrays of their exact length; a card format is a 1 written at
// the card's index of the card-command property.
#include "ModuleCalls.h"

namespace ombrix::module {

// (white-balance mode, long* red, long* blue)
long getWhiteBalanceTune(long apiCode, RSDK_HANDLE camera, CallArgs args);
// (white-balance mode, red, blue)
long setWhiteBalanceTune(long apiCode, RSDK_HANDLE camera, CallArgs args);
// (white-balance mode, long* red minimum, long* blue minimum, long* red maximum, long* blue maximum)
long capWhiteBalanceTune(long apiCode, RSDK_HANDLE camera, CallArgs args);

// (long* first, long* second)
long getValuePair(long apiCode, RSDK_HANDLE camera, CallArgs args);
// (first, second): both are checked against the camera's description before either is written.
long setValuePair(long apiCode, RSDK_HANDLE camera, CallArgs args);
// (long* count, long* list, long* count, long* list): the values each of the two takes, as a two-call list
// (a null list gives its count; a count is the list's room on entry and the number written on return).
long capValuePair(long apiCode, RSDK_HANDLE camera, CallArgs args);

// (long* ...): every word of an array property, as many as the call has arguments.
long getWords(long apiCode, RSDK_HANDLE camera, CallArgs args);
// (value ...): an array property written whole, one argument per word.
long setWords(long apiCode, RSDK_HANDLE camera, CallArgs args);

// (card slot 1 to 3): starts a format of that card.
long formatCard(long apiCode, RSDK_HANDLE camera, CallArgs args);
// (): starts a format of the first card, for the bodies whose format call names no card.
long formatOnlyCard(long apiCode, RSDK_HANDLE camera, CallArgs args);

}  // namespace ombrix::module
