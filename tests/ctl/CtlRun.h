#pragma once

// kv27-ctl run as a script runs it: the real program, its exit status and
// what it wrote, each run bounded so that a hang fails instead of stalling.

#include "ProcessRun.h"

inline Outcome Ctl(const QStringList& args) { return Execute(QStringLiteral(KV27_CTL_PATH), args); }

inline QStringList Lines(const QString& text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
