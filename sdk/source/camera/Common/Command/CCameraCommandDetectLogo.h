/*
 * Inherits the base logo detection and its constructors without changing any behaviour.
 */
#pragma once
#include "Framework/Command/CCommandDetectLogo.h"

class CCameraCommandDetectLogo : public CCommandDetectLogo {
public:
    using CCommandDetectLogo::CCommandDetectLogo;
};
