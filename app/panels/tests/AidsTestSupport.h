#pragma once
// What the live-view aids' tests share: a recorder of the codes a panel's callback received, and a live-view hub
// made first (as the panel host makes it) and released last, so that the aids register with a hub of the test's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "panels/framework/PanelRef.h"
#include "panels/liveview/KVTCtrlLiveview.h"

namespace aidstest {

struct CodeLog {
    std::vector<long> codes;
    static long Record(long code, void* context, long, long)
    {
        static_cast<CodeLog*>(context)->codes.push_back(code);
        return 0;
    }
    long count(long code) const { return static_cast<long>(std::count(codes.begin(), codes.end(), code)); }
    // Records the panel's reports from now on.
    void Listen(KVTBase* panel) { panel->SetCallback(&CodeLog::Record, this); }
};

// The hub of the test, without a camera session.
class WithHub : public testing::Test {
protected:
    void SetUp() override
    {
        m_hub = RefHolder<KVTCtrlLiveview>::Adopt(new KVTCtrlLiveview());
        ASSERT_EQ(KVTCtrlLiveview::Current(), m_hub.get());
        m_hubCodes.Listen(m_hub.get());
    }
    void TearDown() override { m_hub.reset(); }

    RefHolder<KVTCtrlLiveview> m_hub;
    CodeLog m_hubCodes;
};

}  // namespace aidstest
