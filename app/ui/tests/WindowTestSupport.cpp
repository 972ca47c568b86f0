/*
 * Registers the widget classes, then opens the test application bundle once and shares it with
 * later callers.
 */
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include "ui/Controls.h"

host::Bundle& AppBundle()
{
    static host::Bundle* bundle = [] {
        RegisterOmbrixWidgetClasses();
        return host::Bundle::open(OMBRIX_TEST_APP_DIR);
    }();
    if (!bundle)
        ADD_FAILURE() << "no application bundle at " << OMBRIX_TEST_APP_DIR;
    return *bundle;
}
