// Windows from the layouts of a bundle, their outlets and their controllers.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "host/Bundle.h"
#include "host/RunLoop.h"
#include "host/ui/Layout.h"
#include "host/ui/Localized.h"
#include "host/ui/WindowController.h"

namespace {

using host::ui::findOutlet;
using host::ui::WindowLevel;

// Has no Q_OBJECT, so Qt's own type lookup sees a plain QLabel. That is why the test below finds
// the badge as a QLabel and tells it apart with dynamic_cast.
class TestBadge : public QLabel {
public:
    explicit TestBadge(QWidget* parent) : QLabel(parent) {}
};

// The bundle is opened on the first call and shared by the tests after it; none of them releases
// it.
host::Bundle& fixtureBundle()
{
    static host::Bundle* bundle = host::Bundle::open(UI_TEST_BUNDLE);
    EXPECT_NE(bundle, nullptr);
    return *bundle;
}

TEST(Layout, LoadsByNameAndFindsOutletsByObjectNameAndType)
{
    // Comes before the load, which needs the factory when it meets the class in the layout.
    host::ui::registerWidgetClass("TestBadge", [](QWidget* parent) { return new TestBadge(parent); });
    std::string error;
    std::unique_ptr<QWidget> window = host::ui::loadLayout(fixtureBundle(), "TestWindow", nullptr, &error);
    ASSERT_TRUE(window) << error;
    EXPECT_EQ(window->windowTitle(), "Test window");
    // The search includes the root: the window is found under its own object name.
    EXPECT_EQ(findOutlet<QWidget>(window.get(), "testWindow"), window.get());
    ASSERT_NE(findOutlet<QLabel>(window.get(), "labelTitle"), nullptr);
    EXPECT_EQ(findOutlet<QLabel>(window.get(), "labelTitle")->text(), "title");
    EXPECT_NE(findOutlet<QPushButton>(window.get(), "okButton"), nullptr);
    EXPECT_EQ(findOutlet<QPushButton>(window.get(), "labelTitle"), nullptr) << "an outlet of another type";
    EXPECT_EQ(findOutlet<QLabel>(window.get(), "labelMissing"), nullptr);
    // A widget class of our own, named in the layout, is made by its registered factory.
    EXPECT_NE(dynamic_cast<TestBadge*>(findOutlet<QLabel>(window.get(), "badge")), nullptr);

    // A layout only in en.lproj is found too.
    std::unique_ptr<QWidget> english = host::ui::loadLayout(fixtureBundle(), "EnglishOnly", nullptr, &error);
    ASSERT_TRUE(english) << error;
    // The root widget keeps the class the layout gives it, here a dialog and not a plain QWidget.
    EXPECT_NE(qobject_cast<QDialog*>(english.get()), nullptr);
    EXPECT_NE(findOutlet<QLineEdit>(english.get(), "txtName"), nullptr);
}

TEST(Layout, MissingOrBrokenLayoutsGiveNothingAndSayWhy)
{
    for (const char* name : {"Missing", "Broken"}) {
        // Fresh for each name, so that the text checked comes from this load. It must contain the
        // layout's name, which is how a caller learns which one failed.
        std::string error;
        EXPECT_EQ(host::ui::loadLayout(fixtureBundle(), name, nullptr, &error), nullptr) << name;
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
}

// The shape of a bridge or application window: texts set when the window loads, a button that closes it, and a
// close that can be refused.
class TestController : public host::ui::WindowController {
public:
    explicit TestController(const std::string& layout) : WindowController(fixtureBundle(), layout) {}
    // Count the calls of the hooks: loads must stay at 1 however often the window is shown, and
    // willClose must rise only for a close that goes through.
    int loads = 0, willClose = 0;
    bool allowClose = true;

protected:
    void windowDidLoad() override
    {
        ++loads;
        // The layout's own text is "title"; the table's text for TEST_TITLE takes its place before
        // the window is first shown.
        outlet<QLabel>("labelTitle")->setText(localized("TEST_TITLE"));
        outlet<QLabel>("labelMessage")->setText(localized("TEST_NOT_IN_TABLE"));
        // The click takes the whole way: close(), the window's close event, the guard, then
        // windowShouldClose().
        EXPECT_TRUE(onClicked("okButton", [this] { close(); }));
        EXPECT_FALSE(onClicked("labelTitle", [] {})) << "a label is no button";
    }
    bool windowShouldClose() override { return allowClose; }
    void windowWillClose() override { ++willClose; }
};

TEST(WindowController, LoadsOnFirstUseSetsUpTheWindowAndClosesThroughItsButton)
{
    // Registered here as well, because TestWindow contains a badge and this test may run without
    // the one above.
    host::ui::registerWidgetClass("TestBadge", [](QWidget* parent) { return new TestBadge(parent); });
    TestController controller("TestWindow");
    // Constructing the controller loads nothing; showWindow() does.
    EXPECT_FALSE(controller.isWindowLoaded());
    controller.showWindow();
    ASSERT_TRUE(controller.isWindowLoaded()) << controller.loadError();
    EXPECT_EQ(controller.loads, 1);
    EXPECT_TRUE(controller.isVisible());
    EXPECT_EQ(controller.outlet<QLabel>("labelTitle")->text(), "Camera mode");
    EXPECT_EQ(controller.outlet<QLabel>("labelMessage")->text(), "TEST_NOT_IN_TABLE") << "a missing key shows the key";

    // Goes from Normal to Status with the window on screen, so the flag really changes and Qt
    // hides the window on the way.
    controller.setLevel(WindowLevel::Status);
    EXPECT_TRUE(controller.isVisible()) << "a level change keeps a shown window shown";
    EXPECT_TRUE(controller.window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(controller.level(), WindowLevel::Status);

    controller.allowClose = false;
    // The first click is refused by allowClose, so windowWillClose() is not reached and its count
    // stays 0. The second click, with allowClose true, closes the window and makes it 1.
    controller.outlet<QPushButton>("okButton")->click();
    EXPECT_TRUE(controller.isVisible()) << "the controller refused the close";
    EXPECT_EQ(controller.willClose, 0);

    controller.allowClose = true;
    controller.outlet<QPushButton>("okButton")->click();
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(controller.willClose, 1);
    EXPECT_TRUE(controller.isWindowLoaded()) << "a closed window stays with its controller";

    controller.showWindow();
    EXPECT_TRUE(controller.isVisible());
    EXPECT_EQ(controller.loads, 1) << "shown again without loading again";
}

TEST(WindowController, AMissingLayoutLeavesNoWindow)
{
    host::ui::WindowController controller(fixtureBundle(), "Missing");
    // The load fails here, and window() below then returns null without another attempt.
    // windowDidLoad() is not called, so a subclass can rely on having a window there.
    controller.showWindow();
    EXPECT_EQ(controller.window(), nullptr);
    EXPECT_FALSE(controller.isVisible());
    EXPECT_NE(controller.loadError().find("Missing"), std::string::npos);
    // Closing without a window must simply do nothing.
    controller.close();
}

TEST(Localized, TextsComeFromTheBundlesTableAsUnicode)
{
    // The check mark lies outside Latin-1, so the comparison holds only if the table's text is
    // decoded as Unicode all the way.
    EXPECT_EQ(host::ui::localizedText(fixtureBundle(), "TEST_MESSAGE"),
              QString::fromUtf8("Switch the camera's USB mode ✓"));
    EXPECT_EQ(host::ui::localizedText(fixtureBundle(), "NO_SUCH_KEY"), "NO_SUCH_KEY");
}

}  // namespace
