// Per-station counts and turnaround of what was heard, in the link
// statistics' own rows.

#include "listen/Framer.h"
#include "listen/StationTally.h"
#include "protocol/Module1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using listen::Frame;
using listen::Framer;

constexpr serial::LineFormat k9600{9600, 10};

Bytes Hex(const std::string& text) {
    Bytes b = kv27::GetByteArrForHexString(text).value_or(Bytes{});
    kv27::AppendCRC(b);
    return b;
}

struct Heard {
    std::string frame;  // before the CRC; "!" + hex: sent as is
    std::int64_t atUs;
};

TEST(ListenStationTally, CountsAndTurnaroundPerStation) {
    // Station 1: three polls answered 5, 10 and 40 ms after the request's
    // end, one refused 3 ms after it, a poll and a write unanswered;
    // station 2: one poll unanswered; noise.
    const std::vector<Heard> line = {
        {"01 03 00 28 00 01", 100'000}, {"01 03 02 00 FA", 0},
        {"01 03 00 28 00 01", 200'000}, {"01 03 02 00 FA", 0},
        {"01 03 00 28 00 01", 300'000}, {"01 03 02 00 FA", 0},
        {"01 03 00 29 00 01", 400'000}, {"01 83 02", 0},
        {"02 03 00 28 00 01", 500'000}, {"!FF FF", 600'000},
        {"01 03 00 28 00 01", 700'000}, {"01 06 00 01 00 07", 800'000},
    };
    const std::vector<std::int64_t> turnaroundMs = {5, 10, 40, 3};
    Framer framer(k9600);
    listen::StationTally tally;
    std::vector<Frame> out;
    std::size_t reply = 0;
    std::int64_t requestEnd = 0;
    for (const Heard& h : line) {
        const Bytes b = h.frame[0] == '!' ? kv27::GetByteArrForHexString(h.frame.substr(1)).value() : Hex(h.frame);
        std::int64_t at = h.atUs;
        // A reply arrives its turnaround plus its own time on the wire after the request.
        if (at == 0) at = requestEnd + turnaroundMs[reply++] * 1000 + serial::WireUs(b.size(), k9600);
        framer.Feed(b, at, out);
        requestEnd = at;
    }
    framer.Flush(out);
    for (const Frame& f : out) tally.Add(f);

    const std::vector<line::StationRow> rows = tally.Stats().Rows();
    ASSERT_EQ(rows.size(), 3u);
    const line::StationRow& one = rows[0];
    EXPECT_EQ(one.station, 1);
    EXPECT_EQ(one.sent, 6u);
    EXPECT_EQ(one.answered, 3u);
    EXPECT_EQ(one.noAnswer, 2u);  // the last poll and the write
    EXPECT_EQ(one.exception, 1u);
    ASSERT_TRUE(one.turnaround);
    EXPECT_EQ(one.turnaround->samples, 4u);
    EXPECT_EQ(one.turnaround->min, 3u);
    EXPECT_EQ(one.turnaround->median, 5u);
    EXPECT_EQ(one.turnaround->p95, 40u);
    EXPECT_EQ(one.turnaround->max, 40u);
    EXPECT_EQ(rows[1].station, 2);
    EXPECT_EQ(rows[1].noAnswer, 1u);
    EXPECT_FALSE(rows[1].turnaround);
    EXPECT_EQ(rows[2].station, 0xFF);
    EXPECT_EQ(rows[2].badCrc, 1u);
}

}  // namespace
