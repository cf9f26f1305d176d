// kv27-flood SECONDS
//
// kv27-sim floods the line with noise at 115200 bit/s for SECONDS while the
// window holds the port open. Every 10 s it prints the resident memory, the
// accumulation buffer's fill (now and at most) and the poll ticks. Then the
// noise stops, a quiet module takes its place, the port is reopened and
// channel 1 is read: exits non-zero unless that read shows the module's value
// and the buffer never went past its size.

#include "TestConsole.h"
#include "console/ControlNames.h"
#include "EventLoop.h"
#include "ProcessCost.h"
#include "PortPanel.h"
#include "SimProcess.h"
#include "console/frmMain.h"
#include "platform/MessageBox.h"
#include "platform/Timer.h"
#include "serial/QtSerialLibrary.h"
#include "serial/cComm.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace names = console::names;

namespace {
// The port map binds this COM number to the link path, so the panel lists "COM3" and OpenPort
// selects it.
constexpr int kCom = 3;
constexpr int kReportEveryMs = 10000;
constexpr int kReplyWaitMs = 5000;
const QString kRate = QStringLiteral("115200");
}  // namespace

int main(int argc, char** argv) {
    char* end = nullptr;
    // end is checked so trailing text such as "10s" is rejected, and zero or negative counts also
    // exit with status 2.
    const long seconds = argc == 2 ? std::strtol(argv[1], &end, 10) : 0;
    if (argc != 2 || *end != '\0' || seconds <= 0) {
        std::fprintf(stderr, "usage: kv27-flood SECONDS\n");
        return 2;
    }
    // Offscreen unless the caller already chose a platform, so the run needs no display.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir config;
    // Set before the application and window are built so the window's settings are kept in a
    // temporary directory rather than the user's own.
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kv27-console"));
    // Each message box's text is printed to stderr instead of waiting for a user.
    platform::SetMessageBoxHook([](const QString& text, platform::MsgIcon, const QString&) {
        std::fprintf(stderr, "message box: %s\n", qPrintable(text));
    });

    QTemporaryDir dir;
    const std::string link = dir.filePath("ttyKV27").toStdString();
    SimProcess flood;
    if (!flood.Start(KV27_SIM_PATH, {"--flood", "--baud", "115200", "--link", link})) {
        std::fprintf(stderr, "kv27-flood: kv27-sim did not start\n");
        return 1;
    }
    int result = 0;
    {
        // This scope makes the window and line library go before the message-box hook is cleared
        // below.
        serial::QtSerialLibrary lib(serial::PortMap({{kCom, QString::fromStdString(link)}}, {}));
        TestConsole w(&lib);
        w.Ui().Text(names::Slaveaddr)->setText("1");
        if (!OpenPort(w, kCom, kRate)) {
            std::fprintf(stderr, "kv27-flood: the port did not open\n");
            return 1;
        }
        long ticks = 0;
        int fullest = 0;
        // DataLen is sampled only at poll ticks, so fullest is the largest fill seen at a tick,
        // not between ticks.
        QObject::connect(&w.PollTimer(), &platform::Timer::timeout, [&] {
            ++ticks;
            fullest = std::max(fullest, w.Comm().DataLen());
        });
        const long rss0 = RssKiB();
        std::printf("flood: %ld s of noise at 115200 bit/s; RSS at start %ld kB\n", seconds, rss0);
        std::fflush(stdout);
        QTimer report;
        report.setInterval(kReportEveryMs);
        long at = 0;
        // Each report adds 10 s to the elapsed count, since the interval is 10000 ms.
        QObject::connect(&report, &QTimer::timeout, [&] {
            at += kReportEveryMs / 1000;
            std::printf("  %4ld s: RSS %ld kB, buffer %d of %d bytes (at most %d), poll ticks %ld\n", at, RssKiB(),
                        w.Comm().DataLen(), serial::cComm::kRecvBufSize, fullest, ticks);
            std::fflush(stdout);
        });
        report.start();
        RunFor(static_cast<int>(seconds * 1000));
        report.stop();
        const long rss1 = RssKiB();

        // The flooding module is stopped before the quiet one takes the same link path.
        flood.Stop();
        SimProcess quiet;
        if (!quiet.Start(KV27_SIM_PATH, {"--baud", "115200", "--link", link})) {
            std::fprintf(stderr, "kv27-flood: the quiet kv27-sim did not start\n");
            return 1;
        }
        // Closed and reopened so the port is open on the quiet module now behind the link.
        w.Ui().Button(names::cmdClosePort)->click();
        const bool reopened = OpenPort(w, kCom, kRate);
        // Command8 asks for channel 1; the reply is awaited up to 5 s for CH1 to show 25.
        w.Ui().Button(names::Command8)->click();
        const bool read = WaitUntil([&] { return w.Ui().Text(names::CH1)->text() == "25"; }, kReplyWaitMs);
        w.Ui().Button(names::cmdClosePort)->click();

        std::printf("RSS at start %ld kB, at end %ld kB, growth %+ld kB\n", rss0, rss1, rss1 - rss0);
        std::printf("buffer at most %d of %d bytes; poll ticks %ld (%ld expected)\n", fullest,
                    serial::cComm::kRecvBufSize, ticks, seconds * 1000 / serial::cComm::kPollMs);
        std::printf(
            "read of channel 1 after the flood: %s\n",
            read ? "25 (decoded)" : qPrintable(QStringLiteral("'%1' (FAIL)").arg(w.Ui().Text(names::CH1)->text())));
        // Resident memory growth is only printed; it does not change the exit status.
        if (!reopened || !read || fullest > serial::cComm::kRecvBufSize) result = 1;
    }
    platform::SetMessageBoxHook({});
    return result;
}
