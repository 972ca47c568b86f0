#pragma once
// Holds one reference of a panel and gives it back (KVTBase::Release) when it goes: platform's RefHolder, the
// holder every reference-counted record of the application uses.
#include "panels/framework/KVTBase.h"
#include "platform/RefHolder.h"

using PanelRef = RefHolder<KVTBase>;
