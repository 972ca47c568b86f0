// The status item keeps its menu, images and tool tip whether or not the desktop has a tray.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "host/Bundle.h"
#include "host/ui/Images.h"
#include "host/ui/StatusItem.h"

namespace {

using host::ui::StatusItem;

TEST(StatusItem, ShowsOnlyInATrayAndKeepsItsStateWithoutOne)
{
    host::Bundle* bundle = host::Bundle::open(UI_TEST_BUNDLE);
    ASSERT_NE(bundle, nullptr);
    const QPixmap dot = host::ui::bundleImage(*bundle, "Dot.png");
    ASSERT_FALSE(dot.isNull());
    EXPECT_EQ(dot.size(), QSize(16, 16));
    EXPECT_TRUE(host::ui::bundleImage(*bundle, "Missing.png").isNull());
    bundle->release();

    StatusItem item;
    item.setImage(QIcon(dot));
    item.setToolTip("No Camera");
    item.show();
    // Offscreen there is no tray; on a desktop with one the icon is shown.
    EXPECT_EQ(item.isShown(), StatusItem::isTrayAvailable());
    EXPECT_EQ(item.trayIcon() != nullptr, item.isShown());
    EXPECT_EQ(item.toolTip(), "No Camera");
    EXPECT_FALSE(item.image().isNull());
    item.hide();
    EXPECT_FALSE(item.isShown());
}

TEST(StatusItem, MenuItemsByTagAreEnabledByTheValidatorAndRunTheirActions)
{
    StatusItem item;
    std::vector<int> ran;
    item.addItem("Select folder", 101, [&] { ran.push_back(101); });
    item.addItem("Show window", 102, [&] { ran.push_back(102); });
    item.addSeparator();
    item.addItem("Exit", 107, [&] { ran.push_back(107); });
    EXPECT_EQ(item.menu().actions().size(), 4);
    ASSERT_NE(item.itemWithTag(102), nullptr);
    EXPECT_EQ(item.itemWithTag(102)->text(), "Show window");
    EXPECT_EQ(item.itemWithTag(103), nullptr);

    bool connected = false;
    item.setValidator([&](int tag) { return tag != 102 || connected; });
    EXPECT_TRUE(item.itemWithTag(101)->isEnabled());
    EXPECT_FALSE(item.itemWithTag(102)->isEnabled());
    connected = true;
    item.update();
    EXPECT_TRUE(item.itemWithTag(102)->isEnabled());
    // The menu checks its items again each time it opens.
    connected = false;
    emit item.menu().aboutToShow();
    EXPECT_FALSE(item.itemWithTag(102)->isEnabled());

    item.itemWithTag(107)->trigger();
    item.itemWithTag(101)->trigger();
    EXPECT_EQ(ran, (std::vector<int>{107, 101}));
}

}  // namespace
