// Includes a higher floor, which it may not.
#include "top/High.h"
