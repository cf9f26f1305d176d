#include "Record.h"

#include "protocol/RegisterMap.h"

#include <QCoreApplication>

namespace calib {

QString Degrees(int tenths) { return QString::fromStdString(kv27::TenthsText(tenths)); }

QString MeanDegrees(double tenths) {
    // A mean carries a digit more than a reading: a tenth of a tenth is what
    // the averaging bought.
    return QString::number(tenths / 10.0, 'f', 2);
}

QString ConclusionText(Conclusion conclusion) {
    switch (conclusion) {
        case Conclusion::Pass: return QCoreApplication::translate("calib::Record", "合格");
        case Conclusion::Fail: return QCoreApplication::translate("calib::Record", "不合格");
        case Conclusion::LeftOut: break;
    }
    return QCoreApplication::translate("calib::Record", "未校准");
}

}  // namespace calib
