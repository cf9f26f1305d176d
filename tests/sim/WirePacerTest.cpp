// The virtual module's cable timing under a clock the test moves by hand.

#include "WirePacer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kv27::sim;

namespace {

constexpr std::int64_t kBaseUs = 5'000'000;  // anything but 0: the pacer must not assume a start at 0

struct Piece {
    std::int64_t atUs;  // after kBaseUs
    std::size_t bytes;
};

struct Case {
    std::string name;
    long baud;
    bool parity;
    bool twoStopBits;
    int turnaroundMs;
    std::vector<Piece> request;
    std::int64_t quietUs;       // the request is in, after kBaseUs
    std::int64_t replyStartUs;  // the answer may begin
    std::int64_t replyDoneUs;   // the last of a 13-byte answer is in
};

TEST(WirePacer, RequestTurnaroundAndReplyAtTheLinesRate) {
    const Case cases[] = {
        // 8 characters of 10 bits: 8333.3 us, rounded up; 13 of them: 13541.7 us.
        {"9600 8N1", 9600, false, false, 3, {{0, 8}}, 8334, 11334, 11334 + 13542},
        {"9600 8E1", 9600, true, false, 3, {{0, 8}}, 9167, 12167, 12167 + 14896},
        {"9600 8N2", 9600, false, true, 3, {{0, 8}}, 9167, 12167, 12167 + 14896},
        {"115200 8N1", 115200, false, false, 3, {{0, 8}}, 695, 3695, 3695 + 1129},
        {"300 8N1, turnaround 10 ms", 300, false, false, 10, {{0, 8}}, 266667, 276667, 276667 + 433334},
        {"9600 8N1, no turnaround", 9600, false, false, 0, {{0, 8}}, 8334, 8334, 8334 + 13542},
        // A second piece written while the first is still passing queues behind it.
        {"in two pieces, back to back", 9600, false, false, 3, {{0, 3}, {1000, 5}}, 8334, 11334, 11334 + 13542},
        // After a pause the line was idle: the rest starts when it comes.
        {"in two pieces, with a pause", 9600, false, false, 3, {{0, 3}, {20000, 5}}, 25209, 28209, 28209 + 13542},
        {"bytes read late", 9600, false, false, 3, {{700, 8}}, 9034, 12034, 12034 + 13542},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int64_t nowUs = kBaseUs;
        WirePacer pacer([&] { return nowUs; }, c.turnaroundMs);
        pacer.SetFormat({c.baud, serial::CharBits(c.parity, c.twoStopBits)});
        std::int64_t in = 0;
        for (const Piece& p : c.request) {
            nowUs = kBaseUs + p.atUs;
            in = pacer.Heard(p.bytes);
        }
        EXPECT_EQ(in - kBaseUs, c.quietUs);
        EXPECT_EQ(pacer.QuietAtUs() - kBaseUs, c.quietUs);
        EXPECT_EQ(pacer.ReplyStartUs() - kBaseUs, c.replyStartUs);
        EXPECT_EQ(pacer.ByteDoneUs(pacer.ReplyStartUs(), 12) - kBaseUs, c.replyDoneUs);
        EXPECT_EQ(pacer.UsUntil(pacer.ReplyStartUs()), c.replyStartUs - (nowUs - kBaseUs));
    }
}

TEST(WirePacer, AnswerLeavesOneCharacterTimePerByte) {
    std::int64_t nowUs = kBaseUs;
    WirePacer pacer([&] { return nowUs; }, WirePacer::kDefaultTurnaroundMs);
    pacer.SetFormat({9600, serial::CharBits(false, false)});
    // Rounded up from the answer's start, so the steps never drift.
    const std::vector<std::int64_t> expected = {1042, 2084, 3125, 4167, 5209};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(pacer.ByteDoneUs(kBaseUs, i) - kBaseUs, expected[i]);
    EXPECT_EQ(pacer.UsUntil(kBaseUs - 1), 0);
    EXPECT_EQ(pacer.UsUntil(kBaseUs + 250), 250);
}

TEST(WirePacer, DefaultTurnaroundIsAFewMilliseconds) {
    std::int64_t nowUs = kBaseUs;
    WirePacer pacer([&] { return nowUs; }, WirePacer::kDefaultTurnaroundMs);
    pacer.SetFormat({9600, serial::CharBits(false, false)});
    pacer.Heard(8);
    EXPECT_EQ(pacer.ReplyStartUs() - pacer.QuietAtUs(), 3000);
}

}  // namespace
