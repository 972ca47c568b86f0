// Includes a public header and a private one of the floor above, which it may not, and a folder of another
#include "lib/high/High.h"
#include "high/Private.h"
// library that has the name of one of its floors, which is no concern of the check.
#include "high/Elsewhere.h"
