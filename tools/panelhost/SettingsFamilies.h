#pragma once
// The property families of the settings panels (image quality, shooting settings, set-up, finder grid), as rows
// of the panel host's one table (PropertyFamilies.h).
#include <vector>

#include "PropertyFamilies.h"

const std::vector<PropertyFamily>& SettingsPropertyFamilies();
