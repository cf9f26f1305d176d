/*
 * Builds the console's Song-style QFont at a given point size and weight.
 */
#include "Fonts.h"

#include <QStringList>

namespace platform {

QFont SongFont(double pointSize, bool bold) {
    QFont f;
    // Families are tried in list order; later ones serve where earlier ones are not installed.
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("NSimSun"),
                   QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN"),
                   QStringLiteral("WenQuanYi Zen Hei")});
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

}  // namespace platform
