/*
 * Standard error is shared between one-off notes and a progress line. Status leaves statusOpen_
 * set when it drew a line with a carriage return and no newline. Note and EndProgress first end or
 * erase that line, so nothing is written over it. WaitMs runs a local event loop for a timed wait
 * and keeps it in waiting_ only while it runs.
 */
#include "Terminal.h"

#include <QEventLoop>
#include <QTimer>

#include <unistd.h>
#include <utility>

namespace ctl {

Terminal::Terminal(Options options, std::FILE* out, std::FILE* err)
    : o_(std::move(options)), err_(err), printer_(o_.format, out) {}

void Terminal::Note(const QString& message) {
    notes_ << message;  // records: what went wrong, for the record's detail
    if (std::exchange(statusOpen_, false)) std::fputc('\n', err_);
    const QByteArray text = (QStringLiteral("kv27-ctl: ") + message).toUtf8();
    std::fprintf(err_, "%s\n", text.constData());
    std::fflush(err_);
}

Exit Terminal::Fail(Exit code, const QString& message) {
    Note(message);
    return code;
}

Fields Terminal::Head(std::uint8_t station, qint64 epochMs) const {
    return {{QStringLiteral("time"), Printer::UtcTime(epochMs)}, {QStringLiteral("station"), station}};
}

void Terminal::WaitMs(int ms) {
    // A zero or negative wait, or one asked for after interrupted_ is set, returns at once without
    // an event loop.
    if (ms <= 0 || interrupted_) return;
    QEventLoop loop;
    waiting_ = &loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    waiting_ = nullptr;
}

void Terminal::Progress(const QString& text) {
    if (::isatty(::fileno(err_))) Status(text);
}

void Terminal::EndProgress() {
    if (!std::exchange(statusOpen_, false)) return;
    // Carriage return, then the ANSI erase-to-end-of-line sequence, clears the open progress line
    // in place.
    std::fputs("\r\033[K", err_);
    std::fflush(err_);
}

void Terminal::Status(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    if (::isatty(::fileno(err_))) {
        std::fprintf(err_, "\r%s\033[K", bytes.constData());
        statusOpen_ = true;
    } else {
        std::fprintf(err_, "%s\n", bytes.constData());
    }
    std::fflush(err_);
}

}  // namespace ctl
