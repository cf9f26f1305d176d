// The trend chart as a watch begins: the view spans what has been recorded
// until the span is full, and the legend never lies over the lines.
#include "trend/view/TrendChart.h"
#include "trend/SampleStore.h"

#include <qcustomplot.h>

#include <gtest/gtest.h>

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

}  // namespace
