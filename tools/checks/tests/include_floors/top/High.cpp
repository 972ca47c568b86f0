// Includes a lower floor, as it may.
#include "bottom/Low.h"
