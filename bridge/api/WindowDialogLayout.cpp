#include "api/UsbModeAlert.h"

// The layout window comes with the UI layer; until then no window is made.
std::unique_ptr<WindowDialog> makeLayoutWindowDialog(const std::string& modelName)
{
    return nullptr;
}
