#pragma once

#include "Profile.h"

#include <QCoreApplication>
#include <QString>

#include <vector>

namespace profile {

// One setting that the module reported otherwise than the profile asked,
// or did not report at all.
struct Difference {
    QString field;    // the profile's key: "station", "baud", "parity", "stop_bits", "offsets"
    int channel = 0;  // with "offsets": 1 to 4
    QString wanted;   // as the file shows it
    QString found;    // as the file would show it; empty when nothing was read
};

class ProfileDiff {
    Q_DECLARE_TR_FUNCTIONS(profile::ProfileDiff)

public:
    // What `readBack` (the values read from the module after writing) has
    // otherwise than `wanted`; settings `wanted` leaves out are not compared.
    static std::vector<Difference> Compare(const Profile& wanted, const Profile& readBack);

    // One line for the monitor or a terminal: "baud: 应为 19200, 读回 9600".
    static QString Describe(const Difference& difference);
};

}  // namespace profile
