#include "Record.h"

#include "protocol/RegisterMap.h"

#include <QCoreApplication>

namespace calib {

bool CalibrationRecord::Passed() const {
    bool any = false;
    for (const ChannelRecord& c : channels) {
        if (c.outcome == Outcome::Fail) return false;
        any = any || c.outcome == Outcome::Pass;
    }
    return any;
}

QString Degrees(int tenths) { return QString::fromStdString(kv27::TenthsText(tenths)); }

QString MeanDegrees(double tenths) {
    // A mean carries a digit more than a reading: a tenth of a tenth is what
    // the averaging bought.
    return QString::number(tenths / 10.0, 'f', 2);
}

QString OutcomeText(Outcome outcome) {
    switch (outcome) {
        case Outcome::Pass: return QCoreApplication::translate("calib::Record", "合格");
        case Outcome::Fail: return QCoreApplication::translate("calib::Record", "不合格");
        case Outcome::LeftOut: break;
    }
    return QCoreApplication::translate("calib::Record", "未校准");
}

}  // namespace calib
