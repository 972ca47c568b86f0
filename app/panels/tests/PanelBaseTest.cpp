// The panel base and the containers on their own: reference counts, the request convention, routing by code and
// mask, and every path without a camera session.
#include <gtest/gtest.h>

#include "TestPanels.h"
#include "panels/framework/KVTContainerDataSource.h"
#include "panels/framework/PanelRef.h"
#include "session/CKVCamera.h"

namespace panelstest {
namespace {

// The count a panel stands at, read without changing it.
long countOf(KVTBase* panel)
{
    const long count = panel->AddRef() - 1;
    panel->Release();
    return count;
}

TEST(PanelBase, ReferenceCountsDecideWhenAPanelGoes)
{
    ASSERT_EQ(CKVCamera::GetInstance(), nullptr);
    PanelLog log;
    auto* panel = new RecordingPanel(300, &log);
    EXPECT_EQ(countOf(panel), 1);
    EXPECT_EQ(panel->AddRef(), 2);
    EXPECT_FALSE(panel->Release());
    EXPECT_TRUE(log.of(300).empty());
    EXPECT_TRUE(panel->Release());
    EXPECT_EQ(log.of(300), std::vector<std::string>{"destroyed"});

    // A container holds one reference per entry: its own with takeRef, the caller's without.
    auto* kept = new RecordingPanel(301, &log);
    auto* handedOver = new RecordingPanel(302, &log);
    PanelRef container = PanelRef::Adopt(new KVTContainerCameraOperation());
    auto* group = static_cast<KVTContainer*>(container.get());
    group->AddChild(kept, 0, true);
    group->AddChild(kept, 0, true);  // twice: two entries, two references
    group->AddChild(handedOver, 0, false);
    EXPECT_EQ(countOf(kept), 3);
    EXPECT_EQ(countOf(handedOver), 1);
    group->RemoveChild(handedOver);
    EXPECT_EQ(log.of(302), std::vector<std::string>{"destroyed"});
    auto* stranger = new RecordingPanel(303, &log);
    group->RemoveChild(stranger);  // no child: nothing
    EXPECT_EQ(countOf(stranger), 1);
    stranger->Release();
    EXPECT_EQ(group->FindChild(301), kept);
    EXPECT_EQ(group->FindChild(302), nullptr);
    container.reset();  // releases both entries of the child
    EXPECT_EQ(countOf(kept), 1);
    kept->Release();
}

TEST(PanelBase, RequestsWithBit31DisableAndEnableAndComeBackOutOfTheCallback)
{
    ReportLog reports;
    PanelRef panel = PanelRef::Adopt(new RecordingPanel(300, nullptr));
    panel->SetCallback(&ReportLog::record, &reports);
    panel->OnNotify(PANEL_DISABLE, 0);
    EXPECT_TRUE(panel->IsDisabled());
    panel->OnNotify(PANEL_ENABLE, 0);
    EXPECT_FALSE(panel->IsDisabled());
    panel->OnNotify(0x80000007, 0);  // another request: ignored
    EXPECT_EQ(reports.take(), (std::vector<long>{0x80000069, 0x8000006A}));

    // Without a callback the panel handles everything and reports nothing.
    panel->SetCallback(nullptr, nullptr);
    panel->OnNotify(PANEL_DISABLE, 0);
    panel->OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
    EXPECT_TRUE(panel->IsDisabled());
    EXPECT_TRUE(reports.take().empty());
}

TEST(PanelBase, ContainersRouteSessionCodesToEveryChildAndOtherCodesByMask)
{
    struct Route {
        std::uint64_t code;
        // What each of the children with masks 0, 0x207, 0x200 and 0x80000000 sees.
        const char* seen[4];
    };
    const Route routes[] = {
        {NOTIFY_CAMERA_SETTINGS_CHANGED, {"notify", "notify", "notify", "notify"}},
        {3, {"notify", "notify", "notify", "notify"}},
        {255, {"notify", "notify", "notify", "notify"}},
        {NOTIFY_CONTROLS_DISABLE, {"disable", "disable", "disable", "disable"}},
        {NOTIFY_CONTROLS_ENABLE, {"enable", "enable", "enable", "enable"}},
        // Only the low 32 bits tell a session code.
        {0x100000065, {"notify", "notify", "notify", "notify"}},
        {256, {"", "", "", ""}},
        {0x200, {"", "notify", "notify", ""}},
        {0x201, {"", "notify", "notify", ""}},
        {0x400, {"", "", "", ""}},
        {0x1004, {"", "notify", "", ""}},
        {0x80000069, {"", "notify", "", "notify"}},
        {0x8000006A, {"", "notify", "", "notify"}},
    };
    const std::uint64_t masks[] = {0, 0x207, 0x200, 0x80000000};
    PanelLog log;
    PanelRef container = PanelRef::Adopt(new KVTContainerCameraOperation());
    auto* group = static_cast<KVTContainer*>(container.get());
    for (std::uint32_t n = 0; n < 4; ++n)
        group->AddChild(new RecordingPanel(400 + n, &log), masks[n], false);
    for (const Route& route : routes) {
        log.clear();
        container->OnNotify(route.code, 0);
        for (std::uint32_t n = 0; n < 4; ++n) {
            const std::vector<std::string> seen = log.of(400 + n);
            const std::string first = seen.empty() ? "" : seen.front();
            EXPECT_EQ(first, route.seen[n]) << std::hex << "code 0x" << route.code << " mask 0x" << masks[n];
            if (std::string(route.seen[n]) != "notify") {
                EXPECT_TRUE(log.notified(400 + n).empty()) << std::hex << route.code;
            }
        }
    }
    // The container's own Enable and Disable pass on to every child.
    log.clear();
    container->Disable();
    EXPECT_TRUE(container->IsDisabled());
    EXPECT_EQ(log.idsOf("disable"), (std::vector<std::uint32_t>{400, 401, 402, 403}));
}

TEST(PanelBase, WithoutACameraSessionNothingReachesACamera)
{
    ASSERT_EQ(CKVCamera::GetInstance(), nullptr);
    RefHolder<RecordingPanel> panel = RefHolder<RecordingPanel>::Adopt(new RecordingPanel(300, nullptr));
    EXPECT_FALSE(panel->IsCameraConnected());
    EXPECT_EQ(panel->GetPropValue("WBMode"), -1);
    EXPECT_EQ(panel->CachedResult("WBMode"), -1) << "the lookup adds an unread entry";
    long first = 7, last = 7;
    panel->GetCapRange("WBMode", &first, &last);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(last, 7);
    EXPECT_EQ(panel->GetCapIndex("WBMode"), 0);
    EXPECT_EQ(panel->SetPropValue("WBMode", 2, 1000), -1);
    EXPECT_EQ(panel->SetPropByIndex("WBMode", 0, 1000), -1);
    panel->RefillCaches();
    panel->UpdatePropValue("ShutterSpeed", 5, 0);  // no entry of that name: nothing is added
    EXPECT_EQ(panel->CachedResult("ShutterSpeed"), -2);
    panel->UpdatePropValue("WBMode", 4, 0);
    EXPECT_EQ(panel->GetPropValue("WBMode"), 4);
    const FocusAreaRecord area{{1, 2, 3}};
    panel->UpdatePropValue("WBMode", area, 0);
    EXPECT_THROW(panel->GetPropValue("WBMode"), const char*);
    EXPECT_EQ(panel->GetCapIndex("WBMode"), 0);

    PanelRef source = PanelRef::Adopt(new KVTContainerDataSource());
    auto* container = static_cast<KVTContainerDataSource*>(source.get());
    container->AddChild(new RecordingPanel(301, nullptr), 0, false);
    container->UpdateActiveChildren();
    EXPECT_EQ(container->GetActiveCount(), 0);
    EXPECT_EQ(container->GetActiveChild(0), nullptr);
    panel->SaveSettings();
    panel->LoadSettings();  // no session: nothing read, nothing written
}

}  // namespace
}  // namespace panelstest
