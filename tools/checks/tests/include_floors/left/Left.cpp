// Includes the other folder of its own floor, which it may not.
#include "right/Right.h"
