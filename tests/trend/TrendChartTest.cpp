// The trend chart as a watch begins: the view spans what has been recorded
// until the span is full, and the legend never lies over the lines.
#include "trend/view/TrendChart.h"
#include "trend/SampleStore.h"

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

TEST(TrendChart, TheViewSpansTheRunUntilTheSpanIsFull) {
    struct Case {
        double span;  // 0: the whole run
        double until;
        double lower, upper;
    } cases[] = {
        {600, 0, 0, 1},        // one sample: the shortest view
        {600, 59, 0, 59},      // the first minute fills the view
        {600, 600, 0, 600},    // the span just full
        {600, 700, 100, 700},  // then it follows the newest
        {60, 59, 0, 59},      {60, 100, 40, 100}, {0, 700, 0, 700},
    };
    for (const Case& c : cases) {
        trend::TrendChart chart;
        chart.SetSpan(c.span);
        trend::SampleStore store;
        for (double t = 0; t <= c.until; ++t) store.Append(t, {250, -200, 123, 0});
        chart.Update(store);
        const QCPRange shown = chart.Plot()->xAxis->range();
        EXPECT_DOUBLE_EQ(shown.lower, c.lower) << "span " << c.span << " after " << c.until << " s";
        EXPECT_DOUBLE_EQ(shown.upper, c.upper) << "span " << c.span << " after " << c.until << " s";
    }
}

TEST(TrendChart, TheLegendStandsBesideTheDataNotOverIt) {
    trend::TrendChart chart;
    chart.resize(900, 500);
    chart.show();  // the plot takes its size from the layout when shown
    trend::SampleStore store;
    for (double t = 0; t < 60; ++t) store.Append(t, {250, -200, 123, 0});
    chart.Update(store);
    chart.RedrawNow();
    QCustomPlot* plot = chart.Plot();
    ASSERT_TRUE(plot->legend->visible());
    const QRect legend = plot->legend->outerRect();
    EXPECT_FALSE(legend.isEmpty());
    EXPECT_FALSE(legend.intersects(plot->axisRect()->rect())) << "the legend lies over the lines";
    EXPECT_TRUE(plot->rect().contains(legend)) << "the legend is cut off";
    // Two channels to a line, each entry whole.
    EXPECT_EQ(plot->legend->rowCount(), 2);
    EXPECT_EQ(plot->legend->columnCount(), 2);
    for (int i = 0; i < plot->graphCount(); ++i) {
        QCPAbstractLegendItem* entry = plot->legend->itemWithPlottable(plot->graph(i));
        ASSERT_NE(entry, nullptr) << "CH" << i + 1;
        EXPECT_GE(entry->outerRect().width(), entry->minimumOuterSizeHint().width()) << "CH" << i + 1 << " is cut";
    }
}

TEST(TrendChart, AWholeDayIsDrawnFromItsRunsWithEverySpikeAndGapAndZoomedInFromItsSamples) {
    trend::TrendChart chart;
    chart.resize(900, 500);
    chart.show();
    trend::SampleStore store;
    constexpr int kDay = 86'400;
    for (int t = 0; t < kDay; ++t) {
        if (t >= 20'000 && t < 22'000) {
            store.AppendMissed(t);
            continue;
        }
        store.Append(t, {static_cast<std::int16_t>(t == 50'000 ? 999 : 250 + t % 7), -200, 123, 0});
    }
    chart.SetSpan(0);
    chart.Update(store);
    chart.RedrawNow();
    const auto curve = [&](int ch) { return chart.Plot()->graph(ch - 1)->data(); };
    EXPECT_LT(curve(1)->size(), 5000) << "runs of samples, not all of them";
    EXPECT_GT(curve(1)->size(), 500) << "still more than one run per two pixels";
    double highest = 0;
    bool spikeAtItsTime = false, gapInTheGap = false, gapElsewhere = false;
    for (auto it = curve(1)->constBegin(); it != curve(1)->constEnd(); ++it) {
        highest = std::max(highest, it->value);
        spikeAtItsTime = spikeAtItsTime || (it->value == 99.9 && it->key == 50'000);
        const bool inGap = it->key >= 20'000 && it->key < 22'000;
        gapInTheGap = gapInTheGap || (inGap && std::isnan(it->value));
        gapElsewhere = gapElsewhere || (!inGap && std::isnan(it->value));
    }
    EXPECT_DOUBLE_EQ(highest, 99.9);
    EXPECT_TRUE(spikeAtItsTime) << "a run keeps its highest sample where it was";
    EXPECT_TRUE(gapInTheGap) << "the line breaks where nobody answered";
    EXPECT_FALSE(gapElsewhere);

    // Zoomed in, the samples themselves, one beyond each side.
    chart.Plot()->xAxis->setRange(49'990, 50'010);
    chart.RedrawNow();
    ASSERT_EQ(curve(1)->size(), 23);
    EXPECT_DOUBLE_EQ(curve(1)->constBegin()->key, 49'989);
    EXPECT_DOUBLE_EQ((curve(1)->constBegin() + 11)->value, 99.9);
}

}  // namespace
