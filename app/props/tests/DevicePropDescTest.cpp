/*
 * Checks that property descriptions reset to an empty but usable state and that copies share
 * nothing with their source. A pair of helpers builds a filled description and verifies it, so a
 * test can copy, delete or clear the source and then compare the survivor with the same literals.
 * The map tests add ownership: null entries, replaced entries, self-assignment and moves.
 */
#include "props/DevicePropDesc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

void ExpectReset(const DevicePropDesc& desc)
{
    EXPECT_EQ(desc.m_nForm, kPropDescFormNone);
    EXPECT_TRUE(desc.m_vecKeys.empty());
    EXPECT_TRUE(desc.m_vecValues.empty());
    // ASSERT leaves this helper on failure, so the checks below do not dereference a null holder.
    ASSERT_NE(desc.m_pLists2, nullptr);
    ASSERT_NE(desc.m_pLists3, nullptr);
    EXPECT_TRUE(desc.m_pLists2->list1.empty() && desc.m_pLists2->list2.empty());
    EXPECT_TRUE(desc.m_pLists3->list1.empty() && desc.m_pLists3->list2.empty() && desc.m_pLists3->list3.empty());
    EXPECT_TRUE(std::all_of(std::begin(desc.m_range), std::end(desc.m_range), [](std::int64_t v) { return v == 0; }));
}

// A "LensZoomPos" description as the session builds it, with every part filled.
DevicePropDesc* NewFilledDesc()
{
    // The caller owns the result: a test either deletes it or hands it to a map.
    auto* desc = new DevicePropDesc;
    desc->m_nForm = kPropDescFormList;
    desc->m_vecValues = {1, 2, 3};
    desc->m_vecKeys = {"KVCamera_LensZoomSpeed_1", "KVCamera_LensZoomSpeed_2", ""};
    desc->m_pLists2->list1 = {10};
    desc->m_pLists2->list2 = {20, 21};
    desc->m_pLists3->list1 = {0, 1, 2};
    desc->m_pLists3->list2 = {18, 35, 55};
    desc->m_pLists3->list3 = {27, 52, 83};
    desc->m_range[0] = 64;
    desc->m_range[1] = 65536;
    desc->m_range[7] = -1;
    return desc;
}

// The literals repeat those in NewFilledDesc, so the two functions must change together.
void ExpectFilled(const DevicePropDesc& desc)
{
    EXPECT_EQ(desc.m_nForm, kPropDescFormList);
    EXPECT_EQ(desc.m_vecValues, (std::vector<long>{1, 2, 3}));
    EXPECT_EQ(desc.m_vecKeys, (std::vector<std::string>{"KVCamera_LensZoomSpeed_1", "KVCamera_LensZoomSpeed_2", ""}));
    EXPECT_EQ(desc.m_pLists2->list2, (std::vector<long>{20, 21}));
    EXPECT_EQ(desc.m_pLists3->list1, (std::vector<long>{0, 1, 2}));
    EXPECT_EQ(desc.m_pLists3->list2, (std::vector<long>{18, 35, 55}));
    EXPECT_EQ(desc.m_pLists3->list3, (std::vector<long>{27, 52, 83}));
    EXPECT_EQ(desc.m_range[1], 65536);
    EXPECT_EQ(desc.m_range[7], -1);
}

}  // namespace

TEST(DevicePropDesc, NewAndResetDescriptionsAreEmptyWithBothSubRecords)
{
    DevicePropDesc fresh;
    ExpectReset(fresh);

    DevicePropDesc* filled = NewFilledDesc();
    filled->Reset();
    ExpectReset(*filled);
    delete filled;

    // A null source is a valid argument and gives the same state as the default constructor.
    DevicePropDesc fromNull(nullptr);
    ExpectReset(fromNull);
    DevicePropDesc* other = NewFilledDesc();
    other->CopyFrom(nullptr);
    ExpectReset(*other);
    delete other;
}

TEST(DevicePropDesc, CopySurvivesDeletingItsSource)
{
    DevicePropDesc* source = NewFilledDesc();
    DevicePropDesc copy(source);
    DevicePropDesc assigned;
    assigned = *source;
    EXPECT_NE(copy.m_pLists3.get(), source->m_pLists3.get());
    // Deleting the source before the checks means that a copy which still pointed into it would
    // read freed memory.
    delete source;
    ExpectFilled(copy);
    ExpectFilled(assigned);
}

TEST(DevicePropDesc, CopyOntoItselfKeepsTheDescription)
{
    DevicePropDesc* desc = NewFilledDesc();
    // Without the identity check in CopyFrom, Reset would empty the description before anything
    // was copied from it.
    desc->CopyFrom(desc);
    ExpectFilled(*desc);
    DevicePropDesc& same = *desc;
    *desc = same;
    ExpectFilled(*desc);
    delete desc;
}

TEST(DevicePropDescMap, OwnsItsDescriptionsAndCopiesThemDeeply)
{
    DevicePropDescMap map;
    map["LensZoomPos"] = NewFilledDesc();
    map["FocusPos"] = nullptr;  // a property whose description could not be built

    DevicePropDescMap copy(map);
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy["FocusPos"], nullptr);
    // Copying the pointers alone would leave two maps deleting the same description.
    EXPECT_NE(copy["LensZoomPos"], map["LensZoomPos"]);

    DevicePropDescMap target;
    target["Old"] = new DevicePropDesc;
    target = map;  // the old description is deleted, the others copied
    EXPECT_EQ(target.count("Old"), 0u);

    // The source map goes first, so the checks below prove that copy and target hold descriptions
    // of their own.
    ClearDevicePropDescMap(map);
    EXPECT_TRUE(map.empty());
    ExpectFilled(*copy["LensZoomPos"]);
    ExpectFilled(*target["LensZoomPos"]);

    // Assignment clears the target before it reads the source, so assigning a map to itself would
    // lose everything without the identity check.
    const DevicePropDescMap& alias = target;
    target = alias;
    ExpectFilled(*target["LensZoomPos"]);

    DevicePropDescMap moved(std::move(copy));
    EXPECT_TRUE(copy.empty());
    ExpectFilled(*moved["LensZoomPos"]);
    target.clear();
    EXPECT_TRUE(target.empty());
    // AddressSanitizer's leak check covers the descriptions left in moved: its destructor deletes them.
}
