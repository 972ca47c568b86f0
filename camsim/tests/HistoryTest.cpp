// The camera's history of what the host wrote and released, and the refusals of one property's writes or reads.
#include "LinkFixture.h"

namespace camsim {
namespace {

using Kind = HistoryEntry::Kind;

using History = SessionLink;

TEST_P(History, KeepsEveryWriteWithItsIndexValueAndAnswerAndEveryReleaseInOrder)
{
    // The written values come back as decimal text: 0x7777 is recorded as "30583" and, further
    // down, 0x104 as "260". The refused write is kept as well, along with its answer.
    EXPECT_EQ(setInt(*i, prop::WhiteBalance, 4, 2), rc::OK);
    EXPECT_EQ(setInt(*i, prop::WhiteBalance, 0x7777, 2), rc::InvalidDevicePropValue);
    Bytes three = le(3, 2);
    EXPECT_EQ(i->transact(op::SetDevicePropValue, {prop::TestIndexed, 2}, &three).code, rc::OK);
    EXPECT_EQ(setInt(*i, prop::ReleaseMode, 0x104, 2), rc::OK);
    // A release records the function written since the release before it: the first gives 0x104,
    // the second 0.
    EXPECT_EQ(i->transact(op::InitiateCapture, {0, 0}).code, rc::OK);
    EXPECT_EQ(i->transact(op::InitiateCapture, {0, 0}).code, rc::OK);  // no function written since the last

    struct Expected {
        Kind kind;
        std::uint16_t property;
        std::uint32_t index;
        const char* value;
        std::uint32_t function;
        std::uint16_t response;
    };
    const Expected expected[] = {
        {Kind::Write, prop::WhiteBalance, 0, "4", 0, rc::OK},
        {Kind::Write, prop::WhiteBalance, 0, "30583", 0, rc::InvalidDevicePropValue},
        {Kind::Write, prop::TestIndexed, 2, "3", 0, rc::OK},
        {Kind::Write, prop::ReleaseMode, 0, "260", 0, rc::OK},
        {Kind::Release, 0, 0, "", 0x104, rc::OK},
        {Kind::Release, 0, 0, "", 0, rc::OK},
    };
    const std::vector<HistoryEntry> history = sim->history();
    // This must stop the test on a mismatch, as the loop uses positions in history to index
    // expected.
    ASSERT_EQ(history.size(), std::size(expected));
    double previous = 0;
    for (std::size_t n = 0; n < history.size(); ++n) {
        SCOPED_TRACE(n);
        const HistoryEntry& e = history[n];
        EXPECT_EQ(e.kind, expected[n].kind);
        EXPECT_EQ(e.property, expected[n].property);
        EXPECT_EQ(e.index, expected[n].index);
        EXPECT_EQ(e.value, expected[n].value);
        EXPECT_EQ(e.function, expected[n].function);
        EXPECT_EQ(e.response, expected[n].response);
        // Equal times are allowed, since two entries may fall on the same clock reading.
        EXPECT_GE(e.milliseconds, previous);
        previous = e.milliseconds;
    }

    const std::string text = sim->command("history");
    // In the text form the property is in hexadecimal with its index in brackets, then the value
    // in decimal, then the answer; 0x2001 is OK.
    EXPECT_NE(text.find(" write 0x5005[0] 4 0x2001; "), std::string::npos) << text;
    EXPECT_NE(text.find(" write 0xDFFA[2] 3 0x2001; "), std::string::npos) << text;
    EXPECT_NE(text.find(" release 0x104 0x2001; "), std::string::npos) << text;
    EXPECT_EQ(sim->command("history clear"), "ok");
    EXPECT_EQ(sim->command("history"), "none");
}

TEST_P(History, FailWriteRefusesOnePropertyCountTimesAndFailReadAnswersItsReads)
{
    // The count goes down just for writes of this property: the Metering write between the two
    // refusals succeeds and does not use one up.
    EXPECT_EQ(sim->command("fail-write 0x5005 0x2019 2"), "ok");
    EXPECT_EQ(setInt(*i, prop::WhiteBalance, 4, 2), rc::DeviceBusy);
    EXPECT_EQ(setInt(*i, prop::Metering, 2, 2), rc::OK);  // another property is written as usual
    EXPECT_EQ(setInt(*i, prop::WhiteBalance, 4, 2), rc::DeviceBusy);
    EXPECT_NE(sim->property(prop::WhiteBalance), 4) << "a refused write changes nothing";
    EXPECT_EQ(setInt(*i, prop::WhiteBalance, 4, 2), rc::OK);
    EXPECT_EQ(sim->property(prop::WhiteBalance), 4);
    const std::vector<HistoryEntry> history = sim->history();
    // Four writes were made and four are kept, refused ones included; entry 0 holds the value that
    // was not taken.
    ASSERT_EQ(history.size(), 4u);
    EXPECT_EQ(history[0].response, rc::DeviceBusy);
    EXPECT_EQ(history[0].value, "4");
    EXPECT_EQ(history[3].response, rc::OK);

    EXPECT_EQ(sim->command("fail-write 0x5005 0x2019 5"), "ok");
    // A count of 0 drops the five refusals still pending, so the next write succeeds.
    EXPECT_EQ(sim->command("fail-write 0x5005 0x2019 0"), "ok");  // cleared
    EXPECT_EQ(setInt(*i, prop::WhiteBalance, 2, 2), rc::OK);

    // Refusals that begin after writes taken as usual: the first is taken, the second refused, the third taken.
    sim->failPropertyWrite(prop::WhiteBalance, rc::GeneralError, 1, 1);
    EXPECT_EQ(setInt(*i, prop::WhiteBalance, 4, 2), rc::OK);
    EXPECT_EQ(setInt(*i, prop::WhiteBalance, 2, 2), rc::GeneralError);
    // The property keeps the 4 from the accepted write; the refused 2 left no trace in it.
    EXPECT_EQ(sim->property(prop::WhiteBalance), 4);
    EXPECT_EQ(setInt(*i, prop::WhiteBalance, 2, 2), rc::OK);

    // Without a count one read is refused. The next returns 2, the last value accepted, so the
    // refusal did not touch the property.
    EXPECT_EQ(sim->command("fail-read 0x5005 0x2002"), "ok");
    EXPECT_EQ(i->transact(op::GetDevicePropValue, {prop::WhiteBalance}).code, rc::GeneralError);
    EXPECT_EQ(getInt(*i, prop::WhiteBalance, 2), 2u);
}

// Runs each test above once over PTP/IP and once over USB, so the history must not depend on the
// link.
INSTANTIATE_TEST_SUITE_P(Links, History, testing::Values(Link::PtpIp, Link::Usb), linkName);

}  // namespace
}  // namespace camsim
