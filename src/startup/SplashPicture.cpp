/*
 * Paints the 800 × 641 splash artwork entirely in code: a gridded gradient background, a metal
 * rail, the module with its terminal blocks, LEDs and channel chips, the product title, a trend
 * card and a footer. Each helper draws at fixed pixel coordinates, and PaintSplashPicture calls
 * them back to front on one antialiased painter, so later layers cover earlier ones. The four
 * channel colours are shared by the module's chips and by the trend's curves and legend, so a
 * channel looks the same in both places.
 */
#include "SplashPicture.h"

#include "platform/Brand.h"
#include "protocol/RegisterMap.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStringList>

#include <array>
#include <cmath>

namespace startup {

namespace {

// Fixed pixel sizes: the picture must look the same at any screen resolution.
QFont uiFont(int px, int weight = QFont::Normal) {
    QFont f;
    // Latin families lead and the CJK families follow as fallbacks for characters the earlier ones
    // lack.
    f.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans"),
                   QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"),
                   QStringLiteral("WenQuanYi Zen Hei")});
    f.setPixelSize(px);
    // weight comes in as an int so callers can pass QFont::Weight values; it is cast back for
    // setWeight.
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

// Built the same way as uiFont, but with the CJK families first, so the Chinese title lines use a
// Chinese font.
QFont cjkFont(int px, int weight = QFont::Normal) {
    QFont f;
    f.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"),
                   QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("DejaVu Sans")});
    f.setPixelSize(px);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

// The title column ends before the picture's right edge; a translated title
// longer than the Chinese one is drawn smaller rather than cut off.
constexpr double kTitleRight = 780;
constexpr int kSmallestTitlePx = 12;

void drawFitted(QPainter& p, QPointF at, QFont font, const QString& text) {
    // Shrinks the font one pixel at a time until the text fits between at.x() and kTitleRight, or
    // until it reaches 12 px. At x = 404 the room is 376 px, so a 30 px line wider than that steps
    // down until it fits. At 12 px the text is drawn even if it still overflows.
    while (font.pixelSize() > kSmallestTitlePx && QFontMetricsF(font).horizontalAdvance(text) > kTitleRight - at.x())
        font.setPixelSize(font.pixelSize() - 1);
    p.setFont(font);
    p.drawText(at, text);
}

// One colour per channel, indexed by channel number by both the module chips and the trend curves
// and legend.
const std::array<QColor, kv27::kChannelCount> kChannelColours = {QColor(0xFF, 0x8A, 0x3D), QColor(0x4F, 0xD1, 0x8B),
                                                                 QColor(0x5A, 0xB4, 0xFF), QColor(0xF2, 0x5C, 0x8C)};

void paintBackground(QPainter& p, const QRectF& r) {
    // The gradient runs corner to corner, dark navy at the top left to teal at the bottom right.
    QLinearGradient bg(r.topLeft(), r.bottomRight());
    bg.setColorAt(0.0, QColor(0x0B, 0x1F, 0x3A));
    bg.setColorAt(0.55, QColor(0x0E, 0x3A, 0x5C));
    bg.setColorAt(1.0, QColor(0x0B, 0x55, 0x66));
    p.fillRect(r, bg);

    // One-pixel lines on whole pixels: filled as rectangles they come out
    // pixel for pixel as stroked ones, at a fraction of the cost.
    const QColor gridInk(255, 255, 255, 14);
    // Grid lines every 20 px; alpha 14 keeps them faint over the gradient.
    for (int x = 0; x <= r.width(); x += 20) p.fillRect(QRectF(x, 0, 1, r.height()), gridInk);
    for (int y = 0; y <= r.height(); y += 20) p.fillRect(QRectF(0, y, r.width(), 1), gridInk);

    const QPointF glowCentre(200, 340);
    const double glowRadius = 260;
    QRadialGradient glow(glowCentre, glowRadius);
    glow.setColorAt(0.0, QColor(0x6F, 0xC8, 0xFF, 70));
    glow.setColorAt(1.0, QColor(0x6F, 0xC8, 0xFF, 0));
    // Beyond its radius the glow is fully transparent: only its square is filled.
    const QRectF glowSquare(glowCentre - QPointF(glowRadius, glowRadius), QSizeF(2 * glowRadius, 2 * glowRadius));
    // Intersecting with r keeps the fill inside the picture: the square spans (-60, 80) to (460,
    // 600), and the part left of x = 0 is dropped.
    p.fillRect(r.intersected(glowSquare), glow);
}

// Draws a circled tick followed by the maker name in capitals, with `at` as the left end of the
// text baseline. The circle's diameter d is 1.1 × px and its stroke width is px / 7. For px = 18,
// the circle is 19.8 px wide and the text starts 27 px right of `at`.
void paintMakerMark(QPainter& p, QPointF at, const QColor& ink, int px) {
    // The pen, brush and font set here would otherwise carry over into the caller's later drawing.
    p.save();
    p.setPen(QPen(ink, px / 7.0));
    p.setBrush(Qt::NoBrush);
    const double d = px * 1.1;
    p.drawEllipse(QRectF(at.x(), at.y() - d * 0.8, d, d));
    QPainterPath tick;
    tick.moveTo(at.x() + d * 0.25, at.y() - d * 0.3);
    tick.lineTo(at.x() + d * 0.45, at.y() - d * 0.1);
    tick.lineTo(at.x() + d * 0.8, at.y() - d * 0.6);
    p.drawPath(tick);
    p.setFont(uiFont(px, QFont::DemiBold));
    p.setPen(ink);
    p.drawText(QPointF(at.x() + d + px * 0.4, at.y()), QString::fromLatin1(platform::kMakerName).toUpper());
    p.restore();
}

// A 340 × 44 rail behind the module, shaded top to bottom like metal. Its slots are 36 px apart,
// starting 14 px in; the loop stops 20 px short of the right end, so the last 22 px slot, at x =
// 332, still ends inside the rail.
void paintRail(QPainter& p) {
    const QRectF rail(30, 318, 340, 44);
    QLinearGradient metal(rail.topLeft(), rail.bottomLeft());
    metal.setColorAt(0.0, QColor(0xD9, 0xDE, 0xE3));
    metal.setColorAt(0.15, QColor(0xA7, 0xAF, 0xB7));
    metal.setColorAt(0.5, QColor(0xC8, 0xCE, 0xD4));
    metal.setColorAt(0.85, QColor(0x8C, 0x95, 0x9E));
    metal.setColorAt(1.0, QColor(0x6B, 0x74, 0x7D));
    p.setPen(Qt::NoPen);
    p.setBrush(metal);
    p.drawRect(rail);
    p.setBrush(QColor(0x4A, 0x52, 0x5B));
    for (double x = rail.left() + 14; x < rail.right() - 20; x += 36)
        p.drawRoundedRect(QRectF(x, rail.center().y() - 4, 22, 8), 4, 4);
}

void paintTerminalBlock(QPainter& p, const QRectF& block, int screws, const QStringList& labels, bool labelsAbove) {
    QLinearGradient plastic(block.topLeft(), block.bottomLeft());
    plastic.setColorAt(0.0, QColor(0x3C, 0xA8, 0x6A));
    plastic.setColorAt(1.0, QColor(0x1F, 0x6E, 0x43));
    p.setPen(QPen(QColor(0x14, 0x4D, 0x2E), 1.2));
    p.setBrush(plastic);
    p.drawRoundedRect(block, 4, 4);

    // Screws are spaced evenly, each centred half a pitch into its share. With 8 screws on the 182
    // px top block, the pitch is 22.75 px.
    const double pitch = block.width() / screws;
    p.setFont(uiFont(10, QFont::DemiBold));
    for (int i = 0; i < screws; ++i) {
        const QPointF c(block.left() + pitch * (i + 0.5), block.center().y());
        QRadialGradient head(c - QPointF(2, 2), 8);
        head.setColorAt(0.0, QColor(0xF4, 0xF6, 0xF8));
        head.setColorAt(1.0, QColor(0x8D, 0x96, 0x9F));
        p.setPen(QPen(QColor(0x55, 0x5D, 0x66), 1));
        p.setBrush(head);
        p.drawEllipse(c, 7.5, 7.5);
        p.setPen(QPen(QColor(0x44, 0x4B, 0x52), 1.8));
        // A diagonal stroke across each head stands for the screw's slot.
        p.drawLine(c + QPointF(-4.5, 4.5), c + QPointF(4.5, -4.5));
        // Labels beyond the screw count are ignored, and a screw without a label gets none.
        if (i < labels.size()) {
            p.setPen(QColor(0x2B, 0x33, 0x3B));
            const double y = labelsAbove ? block.bottom() + 4 : block.top() - 17;
            p.drawText(QRectF(c.x() - pitch / 2, y, pitch, 13), Qt::AlignCenter, labels[i]);
        }
    }
}

// A lit LED gets a 14 px halo fading from alpha 110 to clear and a brightened body; an unlit one
// gets only a darkened body. The label sits 13 px right of the centre.
void paintLed(QPainter& p, QPointF c, const QColor& colour, bool lit, const QString& label) {
    if (lit) {
        QRadialGradient halo(c, 14);
        QColor h = colour;
        h.setAlpha(110);
        halo.setColorAt(0.0, h);
        h.setAlpha(0);
        halo.setColorAt(1.0, h);
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        p.drawEllipse(c, 14, 14);
    }
    QRadialGradient body(c - QPointF(1.5, 1.5), 6);
    body.setColorAt(0.0, lit ? colour.lighter(170) : colour.darker(250));
    body.setColorAt(1.0, lit ? colour : colour.darker(400));
    p.setPen(QPen(QColor(0x10, 0x14, 0x18), 1));
    p.setBrush(body);
    p.drawEllipse(c, 5, 5);
    p.setFont(uiFont(11, QFont::DemiBold));
    p.setPen(QColor(0xC9, 0xD3, 0xDD));
    p.drawText(QPointF(c.x() + 13, c.y() + 4), label);
}

// The housing is a 210 × 440 rectangle at (95, 112). Every other part is placed relative to it or
// to its front panel, so moving body moves the whole module.
void paintModule(QPainter& p) {
    const QRectF body(95, 112, 210, 440);

    // Drop shadow onto the rail and background.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    // Drawn offset by (10, 12) and before the housing, so the housing covers all of it except the
    // lower-right edge.
    p.drawRoundedRect(body.translated(10, 12), 14, 14);

    QLinearGradient housing(body.topLeft(), body.topRight());
    housing.setColorAt(0.0, QColor(0xC5, 0xCC, 0xD3));
    housing.setColorAt(0.08, QColor(0xEE, 0xF1, 0xF4));
    housing.setColorAt(0.85, QColor(0xE2, 0xE6, 0xEA));
    housing.setColorAt(1.0, QColor(0xA9, 0xB1, 0xB9));
    p.setPen(QPen(QColor(0x7B, 0x84, 0x8D), 1.5));
    p.setBrush(housing);
    p.drawRoundedRect(body, 14, 14);

    // Vent slots along the top and bottom shoulders.
    p.setPen(QPen(QColor(0x9A, 0xA3, 0xAC), 2.2, Qt::SolidLine, Qt::RoundCap));
    // Nine slots, 16 px apart, starting 40 px in, each running from 68 to 80 px below the top.
    for (int i = 0; i < 9; ++i) {
        const double x = body.left() + 40 + i * 16;
        p.drawLine(QPointF(x, body.top() + 68), QPointF(x, body.top() + 80));
    }

    // Eight screws along the top, for the + and - terminals of the four channels.
    paintTerminalBlock(p, QRectF(body.left() + 14, body.top() + 16, body.width() - 28, 30), 8,
                       {QStringLiteral("1+"), QStringLiteral("1-"), QStringLiteral("2+"), QStringLiteral("2-"),
                        QStringLiteral("3+"), QStringLiteral("3-"), QStringLiteral("4+"), QStringLiteral("4-")},
                       true);
    // Four screws along the bottom, inset 40 px each side, for the supply and the A/B bus pair.
    paintTerminalBlock(p, QRectF(body.left() + 40, body.bottom() - 46, body.width() - 80, 30), 4,
                       {QStringLiteral("V+"), QStringLiteral("V-"), QStringLiteral("A"), QStringLiteral("B")}, false);

    // Front label.
    const QRectF panel(body.left() + 22, body.top() + 96, body.width() - 44, 244);
    QLinearGradient face(panel.topLeft(), panel.bottomLeft());
    face.setColorAt(0.0, QColor(0x1F, 0x2D, 0x3D));
    face.setColorAt(1.0, QColor(0x13, 0x1D, 0x29));
    p.setPen(QPen(QColor(0x0B, 0x12, 0x1A), 1.2));
    p.setBrush(face);
    p.drawRoundedRect(panel, 8, 8);

    p.setPen(QColor(0xFF, 0xFF, 0xFF));
    p.setFont(uiFont(30, QFont::Bold));
    p.drawText(QRectF(panel.left(), panel.top() + 14, panel.width(), 40), Qt::AlignCenter, QStringLiteral("KV27-N"));
    p.setFont(uiFont(10, QFont::DemiBold));
    p.setPen(QColor(0x8F, 0xC9, 0xF2));
    p.drawText(QRectF(panel.left(), panel.top() + 52, panel.width(), 14), Qt::AlignCenter,
               QStringLiteral("4-CH TEMPERATURE"));
    p.drawText(QRectF(panel.left(), panel.top() + 65, panel.width(), 14), Qt::AlignCenter,
               QStringLiteral("TRANSMITTER"));
    p.setPen(QPen(QColor(0x3A, 0x4C, 0x60), 1));
    p.drawLine(QPointF(panel.left() + 16, panel.top() + 86), QPointF(panel.right() - 16, panel.top() + 86));

    // The LEDs are 28 px apart; PWR, RUN and COM are lit and ERR is dark.
    paintLed(p, QPointF(panel.left() + 30, panel.top() + 108), QColor(0x3D, 0xF5, 0x6B), true, QStringLiteral("PWR"));
    paintLed(p, QPointF(panel.left() + 30, panel.top() + 136), QColor(0x3D, 0xF5, 0x6B), true, QStringLiteral("RUN"));
    paintLed(p, QPointF(panel.left() + 30, panel.top() + 164), QColor(0xFF, 0xB3, 0x2E), true, QStringLiteral("COM"));
    paintLed(p, QPointF(panel.left() + 30, panel.top() + 192), QColor(0xFF, 0x3B, 0x3B), false, QStringLiteral("ERR"));

    // Channel chips on the right half of the label.
    p.setFont(uiFont(11, QFont::Bold));
    // Chips are 28 px apart, starting 98 px down the panel, so each sits beside an LED row.
    for (int i = 0; i < kv27::kChannelCount; ++i) {
        const QRectF chip(panel.left() + 98, panel.top() + 98 + i * 28, 54, 20);
        p.setPen(Qt::NoPen);
        p.setBrush(kChannelColours[static_cast<std::size_t>(i)]);
        p.drawRoundedRect(chip, 4, 4);
        p.setPen(QColor(0x10, 0x18, 0x22));
        p.drawText(chip, Qt::AlignCenter, QStringLiteral("CH%1").arg(i + 1));
    }

    p.setFont(uiFont(10));
    p.setPen(QColor(0x9F, 0xB1, 0xC3));
    p.drawText(QRectF(panel.left(), panel.bottom() - 28, panel.width(), 16), Qt::AlignCenter,
               QStringLiteral("RS-485  ·  MODBUS RTU"));

    // A small, dark copy of the footer's maker mark, printed on the housing below the panel.
    paintMakerMark(p, QPointF(body.left() + 50, body.bottom() - 76), QColor(0x45, 0x50, 0x5C), 15);
}

// The Chinese subtitle and the software line go through QCoreApplication::translate, so an
// installed translation replaces them. drawFitted then shrinks them if the translation is wider
// than the room up to kTitleRight. The model name and the Modbus RTU suffix stay untranslated.
void paintTitle(QPainter& p) {
    p.setPen(QColor(0xFF, 0xFF, 0xFF));
    p.setFont(uiFont(60, QFont::Bold));
    p.drawText(QPointF(400, 172), QStringLiteral("KV27-N"));

    p.setPen(QColor(0xBF, 0xE6, 0xFF));
    drawFitted(p, QPointF(404, 222), cjkFont(30, QFont::Bold),
               QCoreApplication::translate("startup::SplashPicture", "四通道温度变送模块"));

    // A short accent bar between the subtitle and the software line.
    p.setPen(QPen(QColor(0x4F, 0xD1, 0xC5), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(405, 244), QPointF(470, 244));

    p.setPen(QColor(0xDD, 0xE8, 0xF2));
    drawFitted(p, QPointF(404, 278), cjkFont(18),
               QCoreApplication::translate("startup::SplashPicture", "调试软件") + QStringLiteral("  ·  Modbus RTU"));
}

// A card of four fixed, illustrative curves. Each channel sits at its own fraction of the plot
// height, plus two summed sines whose phases differ per channel, so the lines do not move
// together.
void paintTrend(QPainter& p) {
    const QRectF card(400, 312, 360, 220);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    p.setBrush(QColor(6, 18, 32, 150));
    p.drawRoundedRect(card, 12, 12);

    p.setFont(uiFont(12, QFont::DemiBold));
    p.setPen(QColor(0xC9, 0xD8, 0xE6));
    p.drawText(QPointF(card.left() + 18, card.top() + 26), QStringLiteral("°C"));

    const QRectF plot(card.left() + 18, card.top() + 40, card.width() - 36, 120);
    p.setPen(QPen(QColor(255, 255, 255, 28), 1, Qt::DashLine));
    // Five dashed lines at quarters of the plot height, including its top and bottom edges.
    for (int i = 0; i <= 4; ++i) {
        const double y = plot.top() + plot.height() * i / 4.0;
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }

    static constexpr std::array<double, kv27::kChannelCount> kLevel = {0.30, 0.48, 0.62, 0.78};
    static constexpr std::array<double, kv27::kChannelCount> kPhase = {0.0, 1.3, 2.6, 4.1};
    static constexpr std::array<const char*, kv27::kChannelCount> kReading = {"25.0", "31.6", "18.4", "42.9"};
    for (std::size_t ch = 0; ch < kv27::kChannelCount; ++ch) {
        QPainterPath curve;
        // The curve is sampled every 4 px across the 324 px plot, giving 82 points per curve.
        for (int x = 0; x <= static_cast<int>(plot.width()); x += 4) {
            const double t = x / plot.width();
            // The wave reaches at most 0.10 of the plot height. With levels from 0.30 to 0.78,
            // every curve stays between 0.20 and 0.88, inside the plot.
            const double wave = 0.07 * std::sin(t * 9.0 + kPhase[ch]) + 0.03 * std::sin(t * 23.0 + kPhase[ch] * 2);
            const QPointF pt(plot.left() + x, plot.top() + plot.height() * (kLevel[ch] + wave));
            if (x == 0)
                curve.moveTo(pt);
            else
                curve.lineTo(pt);
        }
        p.setPen(QPen(kChannelColours[ch], 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(curve);
    }

    const double legendTop = plot.bottom() + 14;
    // The legend splits the plot width into four 81 px cells, one per channel, in the same order
    // and colours as the curves.
    const double cell = plot.width() / 4.0;
    for (std::size_t ch = 0; ch < kv27::kChannelCount; ++ch) {
        const double x = plot.left() + cell * static_cast<double>(ch);
        p.setPen(Qt::NoPen);
        p.setBrush(kChannelColours[ch]);
        p.drawRoundedRect(QRectF(x, legendTop + 4, 10, 10), 2, 2);
        p.setFont(uiFont(11, QFont::DemiBold));
        p.setPen(QColor(0xA9, 0xBC, 0xCE));
        p.drawText(QPointF(x + 16, legendTop + 14), QStringLiteral("CH%1").arg(ch + 1));
        p.setFont(uiFont(13, QFont::Bold));
        p.setPen(QColor(0xFF, 0xFF, 0xFF));
        // The readings are fixed strings, not measured values.
        p.drawText(QPointF(x, legendTop + 34), QString::fromLatin1(kReading[ch]) + QStringLiteral(" °C"));
    }
}

// Draws a faint rule 62 px above the bottom, the maker mark at the left, and the version
// right-aligned in a 300 px box that ends 40 px from the right edge.
void paintFooter(QPainter& p, const QRectF& r) {
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    p.drawLine(QPointF(40, r.bottom() - 62), QPointF(r.right() - 40, r.bottom() - 62));
    paintMakerMark(p, QPointF(42, r.bottom() - 26), QColor(0xE6, 0xEE, 0xF5), 18);
    p.setFont(uiFont(13));
    p.setPen(QColor(0xA9, 0xBC, 0xCE));
    p.drawText(QRectF(r.right() - 340, r.bottom() - 46, 300, 24), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Modbus RTU  ·  ") + QString::fromLatin1(platform::kVersion));
}

}  // namespace

QImage PaintSplashPicture() {
    // RGB32 has no alpha, and the image's pixels start unset; paintBackground fills every one of
    // them before anything else is drawn.
    QImage img(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF r(0, 0, kPictureWidth, kPictureHeight);
    // The call order is the layering: the background first, the rail before the module so the
    // housing covers it, then the title, trend and footer on top.
    paintBackground(p, r);
    paintRail(p);
    paintModule(p);
    paintTitle(p);
    paintTrend(p);
    paintFooter(p, r);
    return img;
}

}  // namespace startup
