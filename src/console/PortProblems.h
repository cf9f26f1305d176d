#pragma once

#include "serial/SerialLibrary.h"

#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace console {

// The devices the port list leaves out although they are there, and why. The
// list keeps only ports that open; without a word, a user who may not open
// any (not in the dialout group) or a [Ports] entry that is no serial port
// would simply be missing from it.
class PortProblems {
    Q_DECLARE_TR_FUNCTIONS(console::PortProblems)
public:
    // One line for the monitor per device that is there but did not open,
    // leaving out those already said with the same reason. `listed` are the
    // port numbers that opened.
    QStringList Survey(const serial::SerialLibrary& library, const std::vector<std::int32_t>& listed);
    // At the last survey, some device was there that did not open.
    bool AnyUnusable() const { return !said_.isEmpty(); }

    // Why a device did not open, in the user's words; empty when there is
    // nothing to say (it opened, or there is no such device).
    static QString Reason(serial::SerialLibrary::OpenError error, const QString& device);

private:
    // Each unusable device of the last survey and why: said once, and again
    // only when the reason changes or it comes back after having opened.
    QHash<QString, serial::SerialLibrary::OpenError> said_;
};

}  // namespace console
