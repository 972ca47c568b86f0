/*
 * Compares the reported value, or the error of a refused read, with fixed codes, keeping no state.
 */
#include "tether/MovieMode.h"

bool IsMovieModeValue(bool reportsMode, long value)
{
    if (reportsMode)
        return (value >= 0x101 && value <= 0x108) || value == 0x161;
    return value == 8;
}

bool IsMovieModeError(bool errorAnalysis, bool errorRead, long errorCode)
{
    return errorAnalysis && errorRead && errorCode == 0x1016;
}
