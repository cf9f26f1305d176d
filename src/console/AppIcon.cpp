/*
 * Paints the application icon in code and adds it to a QIcon at seven pixel sizes, from 16 to 256.
 */
#include "AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace console {
namespace {

QPixmap Draw(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // All drawing uses a 64-unit grid that is scaled, so every size has the same shapes.
    p.scale(size / 64.0, size / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x4e, 0x8c));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    // four channel bars
    const QColor bars[] = {QColor(0x7f, 0xd1, 0xff), QColor(0x9b, 0xe5, 0x8a), QColor(0xff, 0xd1, 0x66),
                           QColor(0xff, 0x8a, 0x7a)};
    const int heights[] = {18, 28, 22, 34};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(bars[i]);
        // Bars stand on a baseline at 52, 7.5 units apart, each as tall as its entry in heights.
        p.drawRoundedRect(QRectF(30 + i * 7.5, 52 - heights[i], 5, heights[i]), 1.5, 1.5);
    }
    // thermometer
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(12, 10, 10, 36), 5, 5);
    p.drawEllipse(QPointF(17, 48), 8, 8);
    p.setBrush(QColor(0xe0, 0x3c, 0x31));
    // The red column and the inner disc sit inside the white tube and bulb, drawn over them as the
    // thermometer's fill.
    p.drawRoundedRect(QRectF(14.5, 24, 5, 24), 2.5, 2.5);
    p.drawEllipse(QPointF(17, 48), 5.5, 5.5);
    return pm;
}

}  // namespace

QIcon AppIcon() {
    QIcon icon;
    for (int s : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(Draw(s));
    return icon;
}

}  // namespace console
