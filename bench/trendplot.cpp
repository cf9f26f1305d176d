// The chart at a day of samples at one a second (86,400 samples of four
// channels): the redraw of the whole-run view with each plotting library the
// console could use, the append of one sample with the view following, and the
// memory a day takes. QCustomPlot is what the trend window draws with; Qt
// Charts is measured on the same data for the choice.
#include "BenchSupport.h"
#include "ConsoleSession.h"
#include "trend/view/TrendChart.h"
#include "trend/SampleStore.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <cmath>
#include <cstdio>

namespace {

constexpr std::size_t kDay = 86'400;
constexpr int kWidth = 900;
constexpr int kHeight = 480;
constexpr double kRedrawGoalMs = 16;
constexpr double kAppendGoalMs = 2;
constexpr double kMemoryGoalMiB = 30;
constexpr int kGapEvery = 997;  // now and then an error mark

trend::Readings Reading(std::size_t i) {
    trend::Readings r;
    for (int ch = 0; ch < 4; ++ch) {
        const double wave = 250 + 50 * std::sin(static_cast<double>(i) / (600.0 + 300 * ch) + ch);
        r[static_cast<std::size_t>(ch)] = static_cast<std::int16_t>(std::lround(wave + static_cast<double>(i % 5)));
    }
    if (i % kGapEvery == 0) r[2] = kv27::kTemperatureErrorMark;
    return r;
}

// Redraws of the whole run, each after a nudge of the time axis so nothing
// drawn before can be reused.
template <class Redraw>
bench::Summary TimeRedraws(int reps, Redraw redraw) {
    std::vector<double> ms;
    for (int i = 0; i < reps; ++i) {
        const auto t0 = bench::Clock::now();
        redraw(i);
        ms.push_back(bench::Ms(bench::Clock::now() - t0));
    }
    return bench::Summarize(ms);
}

double QtChartsRedrawMs(const trend::SampleStore& store, int reps) {
    auto* chart = new QChart;
    auto* x = new QValueAxis;
    auto* y = new QValueAxis;
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (int ch = 1; ch <= 4; ++ch) {
        // Qt Charts draws no gaps: a NaN would break the whole series, so the
        // gaps are left out here, which only flatters it.
        auto* s = new QLineSeries;
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(store.Size()));
        for (std::size_t i = 0; i < store.Size(); ++i)
            if (!std::isnan(store.Values(ch)[i])) points.append({store.Times()[i], store.Values(ch)[i]});
        s->replace(points);
        chart->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
    }
    y->setRange(10, 40);
    QChartView view(chart);
    view.resize(kWidth, kHeight);
    view.show();
    RunFor(200);
    const bench::Summary s = TimeRedraws(reps, [&](int i) {
        x->setRange(0, static_cast<double>(kDay) + i);
        view.grab();
    });
    std::fprintf(stderr, "trendplot: Qt Charts whole-run redraw: median %.2f ms, max %.2f ms (%zu)\n", s.median, s.max,
                 s.n);
    return s.median;
}

}  // namespace

int main(int argc, char** argv) {
    const int reps = static_cast<int>(bench::Option(argc, argv, "reps", 30));
    bench::UseOffscreenPlatform();
    QApplication app(argc, argv);

    const long rss0 = RssKiB();
    trend::SampleStore store;
    store.Reserve(kDay);
    trend::TrendChart chart;
    chart.resize(kWidth, kHeight);
    chart.show();
    for (std::size_t i = 0; i < kDay; ++i) store.Append(static_cast<double>(i), Reading(i));
    chart.Update(store);
    chart.RedrawNow();
    RunFor(200);
    const double memoryMiB = (RssKiB() - rss0) / 1024.0;

    // The whole run: what "全部" shows.
    chart.SetSpan(0);
    const bench::Summary whole = TimeRedraws(reps, [&](int i) {
        chart.Plot()->xAxis->setRange(0, static_cast<double>(kDay) + i);
        chart.RedrawNow();
    });
    std::fprintf(stderr, "trendplot: QCustomPlot whole-run redraw: median %.2f ms, max %.2f ms (%zu)\n", whole.median,
                 whole.max, whole.n);

    // One more sample as a watch delivers it, the view following the last ten minutes.
    chart.SetSpan(trend::TrendChart::kDefaultSpanSeconds);
    std::vector<double> appendMs;
    for (int i = 0; i < reps; ++i) {
        const std::size_t n = kDay + static_cast<std::size_t>(i);
        const auto t0 = bench::Clock::now();
        store.Append(static_cast<double>(n), Reading(n));
        chart.Update(store);
        chart.RedrawNow();
        appendMs.push_back(bench::Ms(bench::Clock::now() - t0));
    }
    const bench::Summary append = bench::Summarize(appendMs);
    std::fprintf(stderr, "trendplot: append with the view following: median %.2f ms, p90 %.2f ms, max %.2f ms\n",
                 append.median, append.p90, append.max);

    const double charts = QtChartsRedrawMs(store, std::max(3, reps / 5));

    bench::PrintResult("trend: whole-run redraw, a day at 1 s (QCustomPlot)",
                       bench::Fixed(whole.median, 2) + " ms median, " + bench::Fixed(whole.max, 2) +
                           " ms max; Qt Charts " + bench::Fixed(charts, 1) + " ms median",
                       "< 16 ms", whole.median < kRedrawGoalMs);
    bench::PrintResult("trend: append one sample, view following",
                       bench::Fixed(append.median, 2) + " ms median, " + bench::Fixed(append.p90, 2) + " ms p90",
                       "< 2 ms", append.median < kAppendGoalMs);
    bench::PrintResult("trend: memory for a day at 1 s", bench::Fixed(memoryMiB, 1) + " MiB resident growth", "< 30 MB",
                       memoryMiB < kMemoryGoalMiB);
    return 0;
}
