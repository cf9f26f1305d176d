// kv27-ctl: the module from the command line, on the same line layer as the
// console window, without a display.

#include "Certificate.h"
#include "CommandLine.h"
#include "Program.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTranslator>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// SIGINT and SIGTERM reach the event loop through a socket pair: a handler
// may do nothing but write a byte.
int g_signalFds[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(g_signalFds[0], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto options = ctl::ParseCommandLine(args, error);
    if (!options) {
        std::fprintf(stderr, "kv27-ctl: %s\n", error.c_str());
        return static_cast<int>(ctl::Exit::Usage);
    }
    if (options->help) {
        std::fputs(ctl::HelpText().c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::fputs(ctl::VersionText().c_str(), stdout);
        return 0;
    }

    // Qt Gui only for a certificate, decided before the application object
    // exists: every other command starts on Qt Core alone.
    std::unique_ptr<ctl::CertificateModule> certificate;
    std::unique_ptr<QCoreApplication> app;
    if (!options->certificate.empty()) {
        certificate = ctl::CertificateModule::Load(error);
        if (!certificate) {
            std::fprintf(stderr, "kv27-ctl: the certificate writer cannot be loaded: %s\n", error.c_str());
            return static_cast<int>(ctl::Exit::Failure);
        }
        app = certificate->Application(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("kv27-ctl"));
    QTranslator english;
    if (english.load(QStringLiteral(":/i18n/kv27-console_en.qm"))) QCoreApplication::installTranslator(&english);
    ctl::Program program(*options, stdout, stderr);
    if (certificate)
        program.SetCertificateWriter([&certificate](const calib::CalibrationRecord& record, const QString& path,
                                                    QString& why) { return certificate->Write(record, path, why); });

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds) == 0) {
        auto* notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, app.get());
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [&program] {
            char byte = 0;
            [[maybe_unused]] const auto n = ::read(g_signalFds[1], &byte, 1);
            program.Interrupt();
        });
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    }
    return static_cast<int>(program.Run());
}
