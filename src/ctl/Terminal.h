#pragma once

#include "CommandLine.h"
#include "Printer.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>

namespace ctl {

// What every kv27-ctl command says and how it waits: the options, the
// printer on standard output, one line or a progress line on standard
// error, and the waits that Ctrl+C ends.
class Terminal : public QObject {
public:
    Terminal(Options options, std::FILE* out, std::FILE* err);

protected:
    // One line on standard error.
    void Note(const QString& message);
    Exit Fail(Exit code, const QString& message);
    // Progress on standard error: rewritten in place on a terminal, else one
    // line each.
    void Status(const QString& text);
    // Progress while a command waits: on a terminal as Status, else nothing.
    void Progress(const QString& text);
    // Takes the progress line off the terminal before a result is written.
    void EndProgress();
    // The first fields of a reading: its time and station.
    Fields Head(std::uint8_t station, qint64 epochMs) const;
    void WaitMs(int ms);

    Options o_;
    std::FILE* err_;
    Printer printer_;
    bool interrupted_ = false;
    QObject* waiting_ = nullptr;  // the event loop a wait runs, for an interrupt
    bool statusOpen_ = false;     // a status line on the terminal awaits its line end
    QStringList notes_;           // what was said, for a record's detail
};

}  // namespace ctl
