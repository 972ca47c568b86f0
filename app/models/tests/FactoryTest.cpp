// The factory: which profile class a model text and firmware text get.
#include <climits>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

#include <gtest/gtest.h>

#include "models/CreateCameraDependent.h"
#include "models/QSeriesProfiles.h"
#include "models/VLMProfiles.h"

namespace {

// Feeds pairs of model and firmware text to CreateCameraDependent and compares the exact class of
// the object that comes back. ReadFirmwareNumber is also tested by itself, because the ranges work
// on its result: it drops the dots and reads the joined digits, so "3.10" becomes 310 and "5.2"
// only 52. Each Choice is one row of the selection table, and the rows are independent of one
// another, so their order carries no meaning.
struct Choice {
    const char* model;
    // A std::string rather than a pointer, since one row builds its text at run time from 400
    // nines.
    std::string firmware;
    std::type_index profile;
};

TEST(CreateCameraDependent, PicksTheClassByExactModelAndFirmwareRange)
{
    using Common = CKVCameraDependentCommon;
    // Neighbouring rows pin a range limit from both sides: "3.09" reads as 309 and stays with
    // CKVCameraDependentZLT1v3, while "3.10" reads as 310 and moves to CKVCameraDependentZLT1v31.
    // When a limit moves, both of its rows have to move with it.
    const Choice cases[] = {
        // VLM 40A: 300, 310 and 400 start new ranges.
        {"VLM 40A", "2.99", typeid(CKVCameraDependentZLT1)},
        {"VLM 40A", "3.00", typeid(CKVCameraDependentZLT1v3)},
        {"VLM 40A", "3.09", typeid(CKVCameraDependentZLT1v3)},
        {"VLM 40A", "3.10", typeid(CKVCameraDependentZLT1v31)},
        {"VLM 40A", "3.99", typeid(CKVCameraDependentZLT1v31)},
        {"VLM 40A", "4.00", typeid(CKVCameraDependentZLT1v4)},
        {"VLM 90", "1.99", typeid(CKVCameraDependentZLT2)},
        {"VLM 90", "2.00", typeid(CKVCameraDependentZLT2v2)},
        {"VLM 90", "3.99", typeid(CKVCameraDependentZLT2v2)},
        {"VLM 90", "4.00", typeid(CKVCameraDependentZLT2v4)},
        {"VLM 40B", "1.99", typeid(CKVCameraDependentZLT3)},
        {"VLM 40B", "2.00", typeid(CKVCameraDependentZLT3v2)},
        {"VLM90A", "1.00", typeid(CKVCameraDependentZLT4)},
        {"VLM40A II", "9.99", typeid(CKVCameraDependentZLT5)},
        {"Q-M4", "1.00", typeid(CKVCameraDependentQM4)},
        {"Q-M3", "3.99", typeid(CKVCameraDependentQM3)},
        {"Q-M3", "4.00", typeid(CKVCameraDependentQM3v4)},
        {"Q-M3", "4.1", typeid(CKVCameraDependentQM3)},  // 41, not 410
        {"Q-N10", "1.00", typeid(CKVCameraDependentQN10)},
        {"Q-V1", "9.00", typeid(CKVCameraDependentQV1)},
        {"Q-V2", "1.00", typeid(CKVCameraDependentQV2)},
        {"Q-M5", "1.00", typeid(CKVCameraDependentQV2)},
        {"Q-N20", "1.00", typeid(CKVCameraDependentQV2)},
        {"Q-V2R", "1.00", typeid(CKVCameraDependentQV2R)},
        {"Q-Ar2", "4.99", typeid(CKVCameraDependentQAr2)},
        {"Q-Ar2", "5.00", typeid(CKVCameraDependentQAr2v5)},
        {"Q-Ar3", "1.00", typeid(CKVCameraDependentQAr3)},
        {"Q-M2", "1.99", typeid(CKVCameraDependentQM2)},
        {"Q-M2", "2.00", typeid(CKVCameraDependentQM2v2)},
        {"Q-M2", "3.99", typeid(CKVCameraDependentQM2v2)},
        {"Q-M2", "4.00", typeid(CKVCameraDependentQM2v4)},
        {"Q-M1", "5.11", typeid(CKVCameraDependentQM1)},
        {"Q-M1", "5.20", typeid(CKVCameraDependentQM1v52)},
        // Names match as a whole: case, blanks and suffixes make another model.
        {"q-m1", "5.20", typeid(Common)},
        {"Q-M1 ", "5.20", typeid(Common)},
        {" Q-M1", "5.20", typeid(Common)},
        {"Q-M1x", "5.20", typeid(Common)},
        {"Q-M", "5.20", typeid(Common)},
        {"VLM40A", "4.00", typeid(Common)},
        {"VLM 90 II", "4.00", typeid(Common)},
        {"VLM90 II", "4.00", typeid(Common)},  // its class exists but is never chosen
        {"", "", typeid(Common)},
        // An empty or unreadable firmware text counts as 0, a negative one falls below every range.
        {"VLM 40A", "", typeid(CKVCameraDependentZLT1)},
        {"Q-M3", "", typeid(CKVCameraDependentQM3)},
        {"Q-M1", "v5.20", typeid(CKVCameraDependentQM1)},
        {"Q-M2", "-4.00", typeid(CKVCameraDependentQM2)},
        // An over-long firmware number is held at the int range's end instead of wrapping round.
        {"Q-M1", "99.99.99.99.99", typeid(CKVCameraDependentQM1v52)},
        {"Q-M1", std::string(400, '9'), typeid(CKVCameraDependentQM1v52)},
        {"Q-M2", "-99.99.99.99.99", typeid(CKVCameraDependentQM2)},
    };
    for (const Choice& c : cases) {
        // Names the row in any failure message; the cut at 20 characters keeps the 400-digit
        // firmware text from flooding it.
        SCOPED_TRACE(testing::Message() << '"' << c.model << "\" firmware \"" << c.firmware.substr(0, 20) << '"');
        std::unique_ptr<CKVCameraDependent> profile(CreateCameraDependent(c.model, c.firmware));
        // Has to be fatal: typeid on a dereferenced null pointer throws std::bad_typeid in the
        // next check.
        ASSERT_NE(profile, nullptr);
        // typeid compares the object's own class exactly. A dynamic_cast would also accept a class
        // derived from the expected one and so miss a wrong version.
        EXPECT_EQ(std::type_index(typeid(*profile)), c.profile) << typeid(*profile).name();
    }
}

TEST(CreateCameraDependent, AModelTextWithAnEmbeddedTerminatorIsAnotherModel)
{
    // The explicit length 6 keeps the zero character and the x after it. Without it the string
    // would end at the zero and become plain "Q-M1", which with 5.20 selects
    // CKVCameraDependentQM1v52.
    std::unique_ptr<CKVCameraDependent> profile(CreateCameraDependent(std::string("Q-M1\0x", 6), "5.20"));
    EXPECT_EQ(std::type_index(typeid(*profile)), std::type_index(typeid(CKVCameraDependentCommon)));
}

// Reading stops at the first character that cannot continue the number, so "4.1a" joins to "41a"
// and gives 41. The last two rows lie one step outside int: 2147483648 is held at INT_MAX and
// -2147483649 at INT_MIN.
TEST(ReadFirmwareNumber, JoinsThePiecesAndReadsThemAsANumber)
{
    const struct {
        const char* text;
        int number;
    } cases[] = {
        {"4.10", 410},
        {"1.00", 100},
        {"5.2", 52},
        {"1.2.3", 123},
        {"", 0},
        {".", 0},
        {"abc", 0},
        {" 4.10", 410},
        {"+3.10", 310},
        {"-1.00", -100},
        {"4..10", 410},
        {"4.10.", 410},
        {"4.1a", 41},
        {"4.10 beta", 410},
        {"2147483647", INT_MAX},
        {"21.47.48.36.48", INT_MAX},
        {"-21.47.48.36.49", INT_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadFirmwareNumber(c.text), c.number) << '"' << c.text << '"';
}

}  // namespace
