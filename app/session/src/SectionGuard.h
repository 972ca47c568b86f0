#pragma once
// The session's locks are held for a scope through the platform layer's guard.
#include "platform/SectionGuard.h"
