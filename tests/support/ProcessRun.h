#pragma once

// A program run as a script runs it: its exit status and what it wrote, each
// run bounded so that a hang fails instead of stalling.

#include <QProcess>
#include <QString>
#include <QStringList>

// Only guards a hang: every run here takes a second or so.
inline constexpr int kRunBoundMs = 30000;

struct Outcome {
    int exit = -1;  // -1: it crashed, or ran past the bound
    QString out;
    QString err;
};

inline Outcome Execute(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    Outcome r;
    if (!p.waitForFinished(kRunBoundMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
