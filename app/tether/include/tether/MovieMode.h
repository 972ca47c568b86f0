#pragma once
// Whether the camera is filming, from its mode (cameras that report one) or its drive mode (the others).

// Mode codes 0x101 to 0x108 and 0x161 are movie modes; drive mode 8 is movie.
bool IsMovieModeValue(bool reportsMode, long value);
// On models that analyse their errors, a refused mode read with error 0x1016 means movie mode.
bool IsMovieModeError(bool errorAnalysis, bool errorRead, long errorCode);
