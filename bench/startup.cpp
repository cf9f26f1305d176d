// Own start-up cost: from the moment the process is created to the main
// window's first paint, minus the 1.5 s the splash is meant to stand. Each
// repetition is a fresh process started the way a user's click starts one.
#include "BenchSupport.h"
#include "ConsoleSession.h"

#include "console/frmMain.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

constexpr double kSplashMs = 1500;
constexpr double kGoalMs = 100;

std::int64_t NowNs() { return bench::Clock::now().time_since_epoch().count(); }

// Notes the splash's first showing and the main window's first paint, then
// ends the program.
class Marks : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Show && !splashShown && watched->objectName() == QLatin1String("frmSplash"))
            splashShown = NowNs();
        if (e->type() == QEvent::Paint && !painted && watched == mainWindow) {
            painted = NowNs();
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, e);
    }

    QObject* mainWindow = nullptr;
    std::int64_t splashShown = 0, painted = 0;
};

int Child(int argc, char** argv, const std::string& device) {
    const std::int64_t entered = NowNs();
    QApplication app(argc, argv);
    bench::ConsoleSession console(device);
    Marks marks;
    app.installEventFilter(&marks);
    std::int64_t due = 0, created = 0;
    const std::int64_t splash = NowNs();
    console.Start(
        [&](console::frmMain& w) {
            created = NowNs();
            marks.mainWindow = &w;
        },
        [&] { due = NowNs(); });
    const int rc = app.exec();
    // Process entry, splash asked for, splash shown, main window due, created, painted.
    std::printf("MARKS %lld %lld %lld %lld %lld %lld\n", static_cast<long long>(entered),
                static_cast<long long>(splash), static_cast<long long>(marks.splashShown), static_cast<long long>(due),
                static_cast<long long>(created), static_cast<long long>(marks.painted));
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    bench::UseOffscreenPlatform();
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--child=", 8) == 0) return Child(argc, argv, argv[i] + 8);

    const int reps = static_cast<int>(bench::Option(argc, argv, "reps", 5));
    PtyPair pty;
    std::vector<double> cost, ticks;
    for (int i = 0; i < reps; ++i) {
        bench::Clock::time_point started;
        long long m[6] = {};
        for (const std::string& line : bench::RunSelf({"--child=" + pty.slavePath()}, nullptr, &started)) {
            std::istringstream in(line);
            std::string tag;
            if (in >> tag && tag == "MARKS") in >> m[0] >> m[1] >> m[2] >> m[3] >> m[4] >> m[5];
        }
        if (!m[5] || !m[2]) continue;
        const auto since = [&](long long ns) { return (ns - started.time_since_epoch().count()) / 1e6; };
        cost.push_back(since(m[5]) - kSplashMs);
        // The splash counts its 1.5 s from its showing; lateness of its ticks is not ours to fix here.
        ticks.push_back((m[3] - m[2]) / 1e6 - kSplashMs);
        std::fprintf(stderr,
                     "startup: run %d (ms from process start): main() %.1f, splash asked for %.1f, shown %.1f, "
                     "main window due %.1f, created %.1f, painted %.1f; the splash's ticks ran %.1f ms late\n",
                     i + 1, since(m[0]), since(m[1]), since(m[2]), since(m[3]), since(m[4]), since(m[5]), ticks.back());
    }
    const bench::Summary s = bench::Summarize(cost), late = bench::Summarize(ticks);
    const bool ran = static_cast<int>(cost.size()) == reps;
    bench::PrintResult("own start-up cost (" + bench::Count(reps, "run") + ")",
                       "process start to main window painted, minus 1.5 s: median " + bench::Fixed(s.median, 1) +
                           " ms, worst " + bench::Fixed(s.max, 1) +
                           " ms (of it the splash's 15 ticks running late: median " + bench::Fixed(late.median, 1) +
                           " ms)",
                       "< 100 ms", ran && s.max < kGoalMs);
    return ran ? 0 : 1;
}
