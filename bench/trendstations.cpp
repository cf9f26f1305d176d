// The chart at sixteen stations of four channels, a day of samples at one a
// second each (86,400 samples per station, 1,382,400 per channel group): the
// redraw of the whole run, the memory it all takes, and the append of one
// station's sample as a watch delivers it (store, chart, legend; the redraw
// is queued, as in the window, and timed on its own).
#include "BenchSupport.h"
#include "trend/RunSamples.h"
#include "trend/view/TrendChart.h"

#include <qcustomplot.h>

#include <QApplication>

#include <cmath>
#include <cstdio>

namespace {

constexpr std::size_t kDay = 86'400;
constexpr std::size_t kStations = 16;
constexpr int kWidth = 1200;
constexpr int kHeight = 560;
constexpr double kRedrawGoalMs = 16;
constexpr double kAppendGoalMs = 1;
constexpr double kMemoryGoalMiB = 150;
constexpr int kGapEvery = 997;  // now and then an error mark

trend::Readings Reading(std::size_t station, std::size_t i) {
    trend::Readings r;
    for (int ch = 0; ch < 4; ++ch) {
        const double wave = 250 + 20 * static_cast<double>(station) +
                            50 * std::sin(static_cast<double>(i) / (600.0 + 300 * ch + 37 * station) + ch);
        r[static_cast<std::size_t>(ch)] = static_cast<std::int16_t>(std::lround(wave + static_cast<double>(i % 5)));
    }
    if ((i + station) % kGapEvery == 0) r[2] = kv27::kTemperatureErrorMark;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const int reps = static_cast<int>(bench::Option(argc, argv, "reps", 30));
    bench::UseOffscreenPlatform();
    QApplication app(argc, argv);

    std::vector<std::uint8_t> addresses;
    for (std::size_t s = 0; s < kStations; ++s) addresses.push_back(static_cast<std::uint8_t>(s + 1));
    const long rss0 = RssKiB();
    trend::RunSamples run;
    // As a watch reserves: a day at one a second without reallocating.
    run.Reset(addresses, kDay);
    trend::TrendChart chart;
    chart.resize(kWidth, kHeight);
    chart.show();
    for (std::size_t i = 0; i < kDay; ++i)
        for (std::size_t s = 0; s < kStations; ++s)
            run.At(s).samples.Append(static_cast<double>(i) + 0.03 * static_cast<double>(s), Reading(s, i));
    chart.Update(run);
    chart.RedrawNow();
    RunFor(200);
    const double memoryMiB = (RssKiB() - rss0) / 1024.0;
    std::fprintf(stderr, "trendstations: %zu stations, %zu samples each, resident growth %.1f MiB\n", kStations, kDay,
                 memoryMiB);

    // The whole run: what "全部" shows.
    chart.SetSpan(0);
    std::vector<double> redrawMs;
    for (int i = 0; i < reps; ++i) {
        chart.Plot()->xAxis->setRange(0, static_cast<double>(kDay) + i);
        const auto t0 = bench::Clock::now();
        chart.RedrawNow();
        redrawMs.push_back(bench::Ms(bench::Clock::now() - t0));
    }
    const bench::Summary whole = bench::Summarize(redrawMs);
    std::fprintf(stderr, "trendstations: whole-run redraw: median %.2f ms, p90 %.2f ms, max %.2f ms (%zu)\n",
                 whole.median, whole.p90, whole.max, whole.n);

    // A round more, a sample of each station as the watch delivers it, the
    // view following the last ten minutes; then the one redraw it queued.
    chart.SetSpan(trend::TrendChart::kDefaultSpanSeconds);
    chart.RedrawNow();
    std::vector<double> appendMs, followMs;
    for (int round = 0; round < reps; ++round) {
        const std::size_t i = kDay + static_cast<std::size_t>(round);
        for (std::size_t s = 0; s < kStations; ++s) {
            const auto t0 = bench::Clock::now();
            run.At(s).samples.Append(static_cast<double>(i) + 0.03 * static_cast<double>(s), Reading(s, i));
            chart.Update(run);
            appendMs.push_back(bench::Ms(bench::Clock::now() - t0));
        }
        const auto t0 = bench::Clock::now();
        chart.RedrawNow();
        followMs.push_back(bench::Ms(bench::Clock::now() - t0));
    }
    const bench::Summary append = bench::Summarize(appendMs);
    const bench::Summary follow = bench::Summarize(followMs);
    std::fprintf(stderr,
                 "trendstations: append one sample: median %.3f ms, p90 %.3f ms, max %.3f ms; redraw of the "
                 "followed view: median %.2f ms, max %.2f ms\n",
                 append.median, append.p90, append.max, follow.median, follow.max);

    bench::PrintResult("trend, 16 stations x 4 channels: whole-run redraw, a day at 1 s",
                       bench::Fixed(whole.median, 2) + " ms median, " + bench::Fixed(whole.max, 2) + " ms max",
                       "<= 16 ms", whole.median <= kRedrawGoalMs);
    bench::PrintResult("trend, 16 stations x 4 channels: append one sample, view following",
                       bench::Fixed(append.median, 3) + " ms median, " + bench::Fixed(append.p90, 3) +
                           " ms p90 (the queued redraw of the followed view: " + bench::Fixed(follow.median, 2) +
                           " ms median)",
                       "<= 1 ms", append.median <= kAppendGoalMs);
    bench::PrintResult("trend, 16 stations x 4 channels: memory for a day at 1 s",
                       bench::Fixed(memoryMiB, 1) + " MiB resident growth", "<= 150 MiB", memoryMiB <= kMemoryGoalMiB);
    return 0;
}
