#pragma once
// A public header of a lower floor, included as it may be.
#include "lib/low/Low.h"
