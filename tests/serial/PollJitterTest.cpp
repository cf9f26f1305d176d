// Real polls run a little after they are due; a burst must still end on the
// third quiet poll, not on a second one that came a millisecond late.
#include "FakeSerialLibrary.h"
#include "platform/ManualTime.h"
#include "platform/Timer.h"
#include "serial/cComm.h"

#include <gtest/gtest.h>

using platform::ManualTime;

namespace {

struct LateCase {
    const char* name;
    int readAt;      // when the poll that reads the bytes runs
    int quietAt[3];  // when the three polls after it run
    int endsOn;      // which of them reports the burst (1-based)
};

class PollLateness : public ::testing::TestWithParam<LateCase> {
protected:
    void SetUp() override {
        ManualTime::enable(0);
        comm.InitObject(&pollTimer);
        QObject::connect(&comm, &serial::cComm::OnComm, [this] { ++onComm; });
        ASSERT_EQ(comm.OpenComm(3, 9600, 0, 0), 0);
        // The polls below run at the case's own moments, not on the timer's grid.
        pollTimer.stop();
    }
    void TearDown() override { ManualTime::disable(); }
    void PollAt(int ms) {
        ManualTime::advance(static_cast<std::uint32_t>(ms) - ManualTime::now());
        emit pollTimer.timeout();
    }

    FakeSerialLibrary lib;
    platform::Timer pollTimer;
    serial::cComm comm{lib};
    int onComm = 0;
};

TEST_P(PollLateness, TheThirdQuietPollEndsTheBurst) {
    const LateCase& c = GetParam();
    lib.Push(3, {0x01, 0x03, 0x02, 0x00, 0xFA, 0x38, 0x07});
    PollAt(c.readAt);
    for (int i = 0; i < 3; ++i) {
        PollAt(c.quietAt[i]);
        EXPECT_EQ(onComm, i + 1 >= c.endsOn ? 1 : 0) << "after quiet poll " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PollLateness,
                         ::testing::Values(LateCase{"OnTime", 50, {100, 150, 200}, 3},
                                           LateCase{"SecondOneMsLate", 50, {100, 151, 200}, 3},
                                           LateCase{"SecondTenMsLate", 50, {110, 160, 200}, 3},
                                           LateCase{"ReadingPollLate", 60, {100, 150, 200}, 3},
                                           LateCase{"ThirdLate", 50, {100, 150, 215}, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
