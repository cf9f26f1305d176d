// kv27-soak SECONDS [--max-rss-growth-mb N] [--monitor-off]
//
// Reads all four temperatures every 0.6 s, for SECONDS, from a virtual module
// served in this process on a pseudo-terminal, through the real window and line
// library. Counts the replies the module wrote and the replies the window
// decoded (monitor lines, and fills of the four boxes with the module's
// values), and prints them with the resident memory at start and end. Exits
// non-zero when the counts differ, when a box showed anything else, or when
// the memory grew by more than the given bound. --monitor-off keeps the
// monitor from echoing (decoded replies are then counted by the boxes only),
// to tell the monitor's share of the memory from the rest.

#include "TestConsole.h"
#include "console/ControlNames.h"
#include "EventLoop.h"
#include "ProcessCost.h"
#include "PortPanel.h"
#include "PtyTransport.h"
#include "VirtualModule.h"
#include "console/frmMain.h"
#include "platform/MessageBox.h"
#include "serial/QtSerialLibrary.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace names = console::names;

namespace {

constexpr int kReadEveryMs = 600;
constexpr int kReportEveryMs = 60000;
constexpr int kLastReplyMs = 2000;  // the last exchange and its settle time
constexpr int kCom = 1;

int Usage() {
    std::fprintf(stderr, "usage: kv27-soak SECONDS [--max-rss-growth-mb N] [--monitor-off]\n");
    return 2;
}

// A whole non-negative number, or -1.
long Whole(const char* text) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    return *text != '\0' && *end == '\0' && v >= 0 ? v : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const long seconds = Whole(argv[1]);
    if (seconds <= 0) return Usage();
    long maxGrowthMb = -1;
    bool monitor = true;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--max-rss-growth-mb" && i + 1 < argc && Whole(argv[i + 1]) >= 0) {
            maxGrowthMb = Whole(argv[++i]);
        } else if (a == "--monitor-off") {
            monitor = false;
        } else {
            return Usage();
        }
    }

    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir config;  // the user's own settings stay untouched
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kv27-console"));
    long boxes = 0;
    platform::SetMessageBoxHook([&](const QString& text, platform::MsgIcon, const QString&) {
        ++boxes;
        std::fprintf(stderr, "message box: %s\n", qPrintable(text));
    });

    using namespace kv27::sim;
    VirtualModule module(ModuleConfig{}, SteadyMs);
    std::atomic<long> sent{0};
    TransportOptions options;
    options.onReplyWritten = [&](auto) { ++sent; };
    std::string error;
    auto transport = PtyTransport::Open(module, options, error);
    if (!transport) {
        std::fprintf(stderr, "kv27-soak: %s\n", error.c_str());
        return 1;
    }
    transport->Start();

    long requests = 0, filled = 0, wrong = 0;
    int result = 0;
    {
        serial::QtSerialLibrary lib(serial::PortMap({{kCom, QString::fromStdString(transport->SlavePath())}}, {}));
        TestConsole w(&lib);
        const auto& ui = w.Ui();
        ui.Text(names::Slaveaddr)->setText("1");
        w.SetAllowMonitor(monitor);
        if (!OpenPort(w, kCom, QStringLiteral("9600"))) {
            std::fprintf(stderr, "kv27-soak: the port did not open\n");
            return 1;
        }
        // The module's default temperatures, as the window shows them.
        const QString expected[] = {"25", "-20", "12.3", "0"};
        QObject::connect(ui.Text(names::CH4), &QLineEdit::textChanged, [&](const QString& text) {
            if (text.trimmed().isEmpty()) return;  // blanked by the next request
            ++filled;
            for (int ch = 0; ch < 4; ++ch) {
                if (ui.Text(QStringLiteral("CH%1").arg(ch + 1))->text() != expected[ch]) ++wrong;
            }
        });

        const long rss0 = RssKiB();
        std::printf("soak: %ld s, a read of all temperatures every %d ms%s; RSS at start %ld kB\n", seconds,
                    kReadEveryMs, monitor ? "" : ", monitor off", rss0);
        std::fflush(stdout);

        QTimer reads;
        reads.setInterval(kReadEveryMs);
        reads.setTimerType(Qt::PreciseTimer);
        QObject::connect(&reads, &QTimer::timeout, [&] {
            ui.Button(names::Command12)->click();
            ++requests;
        });
        QTimer report;
        report.setInterval(kReportEveryMs);
        long minutes = 0;
        QObject::connect(&report, &QTimer::timeout, [&] {
            std::printf("  %3ld min: requests %ld, replies sent %ld, boxes filled %ld, RSS %ld kB\n", ++minutes,
                        requests, sent.load(), filled, RssKiB());
            std::fflush(stdout);
        });
        reads.start();
        report.start();
        RunFor(static_cast<int>(seconds * 1000));
        reads.stop();
        report.stop();
        RunFor(kLastReplyMs);

        const long decoded = w.MonitorText().count(QStringLiteral("接收"));
        const long rss1 = RssKiB();
        w.Ui().Button(names::cmdClosePort)->click();
        transport->Stop();
        std::printf("requests sent by the console: %ld\n", requests);
        std::printf("replies sent by the module:   %ld\n", sent.load());
        std::printf("replies decoded by the console: %ld (monitor lines), %ld (four boxes filled, %ld wrong values)\n",
                    decoded, filled, wrong);
        std::printf("RSS at start %ld kB, at end %ld kB, growth %+ld kB\n", rss0, rss1, rss1 - rss0);

        const bool countsMatch = requests == sent.load() && sent.load() == filled && (!monitor || decoded == filled);
        if (!countsMatch || wrong != 0 || boxes != 0) {
            std::printf("FAIL: the counts differ\n");
            result = 1;
        }
        if (maxGrowthMb >= 0 && rss1 - rss0 > maxGrowthMb * 1024) {
            std::printf("FAIL: RSS grew by more than %ld MB\n", maxGrowthMb);
            result = 1;
        }
    }
    platform::SetMessageBoxHook({});
    return result;
}
