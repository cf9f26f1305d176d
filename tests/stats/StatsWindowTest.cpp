// The statistics window: what its table says, that it keeps itself current
// once a second only while visible (manual clock), and that reset asks the
// owner to clear the statistics before showing them again.
#include "line/LinkStats.h"
#include "platform/ManualTime.h"
#include "stats/StatsWindow.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using line::LinkEvent;
using platform::ManualTime;
using stats::StatsWindow;

// The window's refresh period, in manual-clock milliseconds.
constexpr std::uint32_t kOneSecond = 1000;

// The manual clock must run before the window's timer is made.
struct ManualClock {
    // Enabled in the constructor and disabled in the destructor, so the manual clock covers
    // exactly the holder's lifetime.
    ManualClock() { ManualTime::enable(); }
    ~ManualClock() { ManualTime::disable(); }
};

class StatsWindowTest : public ::testing::Test {
protected:
    // Members are built in declaration order: the clock, then stats, then the window. So the
    // window's timer is made under the manual clock, and the stats it reads already exist. Each
    // case starts with the filled table of four rows.
    StatsWindowTest() : window(stats, [this] { ClearAsTheOwnerDoes(); }) {
        Fill();
        window.Refresh();
    }

    // Stands in for the owner's reset: it counts the call and empties the statistics the window
    // reads.
    void ClearAsTheOwnerDoes() {
        ++resets;
        stats.Reset();
    }

    // Station 1: answered twice (10 and 30 ms), one bad CRC; station 0
    // (broadcast): the port took none of it; station 5: refused once, a
    // stray frame.
    void Fill() {
        // Station 1 gets 3 Sent, 2 Answered and 1 BadCrc, the counts its row shows.
        for (LinkEvent e : {LinkEvent::Sent, LinkEvent::Answered, LinkEvent::Sent, LinkEvent::Answered, LinkEvent::Sent,
                            LinkEvent::BadCrc})
            stats.Count(1, e);
        stats.Turnaround(1, 10);
        stats.Turnaround(1, 30);
        stats.Count(0, LinkEvent::Sent);
        stats.Count(0, LinkEvent::NotSent);
        stats.Count(5, LinkEvent::Sent);
        stats.Count(5, LinkEvent::Exception);
        stats.Count(5, LinkEvent::NotAnAnswer);
        stats.Turnaround(5, 250);
    }

    // Reads the table through Rows and Cell, one list of kColumns strings per row.
    std::vector<QStringList> Table() const {
        std::vector<QStringList> rows;
        for (int r = 0; r < window.Rows(); ++r) {
            QStringList row;
            for (int c = 0; c < StatsWindow::kColumns; ++c) row << window.Cell(r, c);
            rows.push_back(row);
        }
        return rows;
    }

    QTableWidget* TableWidget() { return window.findChild<QTableWidget*>("statsTable"); }
    QPushButton* ResetButton() { return window.findChild<QPushButton*>("statsReset"); }

    // Must stay the first member, or the window's timer would be made on the real clock.
    ManualClock clock;
    line::LinkStats stats;
    int resets = 0;
    StatsWindow window;
};

TEST_F(StatsWindowTest, IsANonModalWindowWithTheColumnsNamed) {
    EXPECT_EQ(window.windowTitle(), "通信统计");
    EXPECT_TRUE(window.isWindow());
    EXPECT_EQ(window.windowModality(), Qt::NonModal);
    QTableWidget* table = TableWidget();
    ASSERT_NE(table, nullptr);
    ASSERT_NE(ResetButton(), nullptr);
    EXPECT_EQ(ResetButton()->text(), "重置");
    const QStringList want = {"站地址", "发送",     "应答", "无应答", "CRC错误", "异常应答",
                              "未发出", "非应答帧", "最小", "中位数", "P95",     "最大"};
    ASSERT_EQ(table->columnCount(), want.size());
    for (int c = 0; c < table->columnCount(); ++c) EXPECT_EQ(table->horizontalHeaderItem(c)->text(), want[c]) << c;
}

// Total row: sent 1 + 3 + 1 = 5. Over the turnarounds {10, 30, 250} the median is 30. Station 1's
// two values {10, 30} show 10 as the median and 30 as P95.
TEST_F(StatsWindowTest, OneRowPerStationThenTheTotal) {
    window.show();
    // clang-format off
    const std::vector<QStringList> want = {
        // station sent answered noAnswer badCrc exception notSent notAnAnswer min    median p95    max
        {"0",    "1", "0",     "0",     "0",   "0",      "1",    "0",        "-",   "-",   "-",   "-"},
        {"1",    "3", "2",     "0",     "1",   "0",      "0",    "0",        "10",  "10",  "30",  "30"},
        {"5",    "1", "0",     "0",     "0",   "1",      "0",    "1",        "250", "250", "250", "250"},
        {"合计", "5", "2",     "0",     "1",   "1",      "1",    "1",        "10",  "30",  "250", "250"},
    };
    // clang-format on
    EXPECT_EQ(Table(), want);
    // Only the total row's first cell is bold.
    EXPECT_EQ(TableWidget()->item(3, 0)->font().bold(), true);
    EXPECT_EQ(TableWidget()->item(0, 0)->font().bold(), false);
}

TEST_F(StatsWindowTest, EmptyStatisticsShowAZeroTotalAndDashes) {
    stats.Reset();
    window.Refresh();
    const std::vector<QStringList> want = {{"合计", "0", "0", "0", "0", "0", "0", "0", "-", "-", "-", "-"}};
    EXPECT_EQ(Table(), want);
}

// Station 7 appears only when the full second is up: it takes row 3, and the total moves to row 4
// with sent 5 + 1 = 6.
TEST_F(StatsWindowTest, RefreshesItselfOnceASecondWhileVisible) {
    window.show();
    stats.Count(7, LinkEvent::Sent);
    ManualTime::advance(kOneSecond - 1);
    EXPECT_EQ(window.Rows(), 4) << "not before the second is up";
    ManualTime::advance(1);
    ASSERT_EQ(window.Rows(), 5);
    EXPECT_EQ(window.Cell(3, StatsWindow::kStation), "7");
    EXPECT_EQ(window.Cell(4, StatsWindow::kSent), "6");
    EXPECT_FALSE(TableWidget()->item(3, 0)->font().bold()) << "the old total row is a station's now";
    EXPECT_TRUE(TableWidget()->item(4, 0)->font().bold());

    // Hidden, the window does not refresh. Shown again, it refreshes at once and picks up station
    // 8 as a sixth row.
    window.hide();
    stats.Count(8, LinkEvent::Sent);
    ManualTime::advance(3 * kOneSecond);
    EXPECT_EQ(window.Rows(), 5) << "hidden, it does no work";
    window.show();
    EXPECT_EQ(window.Rows(), 6) << "shown again, it is current at once";
}

// The click calls the owner's function once, and the table is then rebuilt from the now empty
// statistics.
TEST_F(StatsWindowTest, ResetAsksTheOwnerThenShowsWhatIsLeft) {
    window.show();
    ResetButton()->click();
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(stats.Empty());
    const std::vector<QStringList> want = {{"合计", "0", "0", "0", "0", "0", "0", "0", "-", "-", "-", "-"}};
    EXPECT_EQ(Table(), want);
}

// With an empty function nothing is cleared: station 3's row and the total remain.
TEST(StatsWindowAlone, AResetWithNoOwnerFunctionOnlyRefreshes) {
    ManualClock clock;
    line::LinkStats stats;
    stats.Count(3, LinkEvent::Sent);
    StatsWindow window(stats, {});
    window.findChild<QPushButton*>("statsReset")->click();
    EXPECT_EQ(window.Rows(), 2);
    EXPECT_EQ(window.Cell(0, StatsWindow::kSent), "1");
}

}  // namespace
