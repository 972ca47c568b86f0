// The status item shows in the desktop's tray, or, without a tray, in a small window of its own with the same icon,
// tool tip and menu; its menu, images and tool tip are the same either way.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QToolButton>

#include "host/Bundle.h"
#include "host/ui/Images.h"
#include "host/ui/StatusItem.h"

namespace {

using host::ui::StatusItem;

class StatusItemShown : public ::testing::Test {
protected:
    void TearDown() override { StatusItem::setTrayAvailabilityQuery({}); }

    static QIcon dot()
    {
        host::Bundle* bundle = host::Bundle::open(UI_TEST_BUNDLE);
        EXPECT_NE(bundle, nullptr);
        const QPixmap pixmap = bundle ? host::ui::bundleImage(*bundle, "Dot.png") : QPixmap();
        if (bundle)
            bundle->release();
        EXPECT_EQ(pixmap.size(), QSize(16, 16));
        return QIcon(pixmap);
    }
};

TEST_F(StatusItemShown, WithoutATrayTheWindowShowsTheIconToolTipAndMenu)
{
    StatusItem::setTrayAvailabilityQuery([] { return false; });
    StatusItem item;
    std::vector<int> ran;
    item.addItem("Show window", 102, [&] { ran.push_back(102); });
    item.addItem("Exit", 107, [&] { ran.push_back(107); });
    item.setValidator([](int tag) { return tag == 107; });
    item.setImage(dot());
    item.setToolTip("No Camera");
    EXPECT_EQ(item.window(), nullptr) << "nothing shows before show()";
    item.show();

    ASSERT_NE(item.window(), nullptr);
    EXPECT_TRUE(item.isShown());
    EXPECT_EQ(item.trayIcon(), nullptr);
    auto* button = item.window()->findChild<QToolButton*>("StatusItemButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->menu(), &item.menu()) << "the tray's own menu";
    EXPECT_EQ(button->text(), "No Camera");
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_FALSE(item.window()->windowIcon().isNull());

    // What the application changes later shows in the window too.
    item.setToolTip("KORVALUX Q-M3");
    EXPECT_EQ(button->text(), "KORVALUX Q-M3");
    item.setImage(QIcon());
    EXPECT_TRUE(button->icon().isNull());

    // The menu opened from the window is checked by the validator and runs the items' actions.
    emit button->menu()->aboutToShow();
    EXPECT_FALSE(item.itemWithTag(102)->isEnabled());
    EXPECT_TRUE(item.itemWithTag(107)->isEnabled());
    item.itemWithTag(107)->trigger();
    EXPECT_EQ(ran, std::vector<int>{107});

    // Closing the window keeps it (minimised): the application would be out of reach without it.
    QWidget* window = item.window();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    item.hide();
    EXPECT_FALSE(item.isShown());
    EXPECT_EQ(item.window(), nullptr);
}

TEST_F(StatusItemShown, WithATrayNoWindowIsMade)
{
    StatusItem::setTrayAvailabilityQuery([] { return true; });
    StatusItem item;
    item.setImage(dot());
    item.setToolTip("No Camera");
    item.show();
    EXPECT_EQ(item.window(), nullptr);
    ASSERT_NE(item.trayIcon(), nullptr);
    EXPECT_EQ(item.trayIcon()->contextMenu(), &item.menu());
    EXPECT_EQ(item.trayIcon()->toolTip(), "No Camera");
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
