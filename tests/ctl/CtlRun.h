#pragma once

// kv27-ctl run as a script runs it: the real program, its exit status and
// what it wrote, each run bounded so that a hang fails instead of stalling.

#include <QProcess>
#include <QString>
#include <QStringList>

// Only guards a hang: every run here takes well under a second.
inline constexpr int kRunBoundMs = 30000;

struct Outcome {
    int exit = -1;
    QString out;
    QString err;
};

inline Outcome Ctl(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(KV27_CTL_PATH), args);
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

inline QStringList Lines(const QString& text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
