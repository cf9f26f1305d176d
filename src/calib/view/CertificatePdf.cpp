#include "CertificatePdf.h"

#include "calib/CertificateCsv.h"

#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTranslator>

#include <array>

namespace calib {
namespace {

constexpr int kDpi = 300;
constexpr double kMarginMm = 18;
constexpr double kPageWidthMm = 210;
constexpr double kLineMm = 6.5;
constexpr double kTableHeadMm = 14;
constexpr double kTableRowMm = 8;
constexpr int kTitlePt = 16;
constexpr int kTextPt = 10;
constexpr int kSmallPt = 7;
// A face that holds both scripts, so that neither falls back to boxes.
const QString kFontFamily = QStringLiteral("WenQuanYi Zen Hei");
const QString kEnglishFile = QStringLiteral(":/i18n/kv27-console_en.qm");
constexpr const char* kContext = "calib::CertificatePdf";

// clang-format off
constexpr std::array<const char*, 9> kColumns = {
    QT_TRANSLATE_NOOP("calib::CertificatePdf", "通道"),
    QT_TRANSLATE_NOOP("calib::CertificatePdf", "参考 (°C)"),
    QT_TRANSLATE_NOOP("calib::CertificatePdf", "校准前 (°C)"),
    QT_TRANSLATE_NOOP("calib::CertificatePdf", "差值 (°C)"),
    QT_TRANSLATE_NOOP("calib::CertificatePdf", "原偏移 (°C)"),
    QT_TRANSLATE_NOOP("calib::CertificatePdf", "新偏移 (°C)"),
    QT_TRANSLATE_NOOP("calib::CertificatePdf", "校准后 (°C)"),
    QT_TRANSLATE_NOOP("calib::CertificatePdf", "校准后差值 (°C)"),
    QT_TRANSLATE_NOOP("calib::CertificatePdf", "结果"),
};
// clang-format on

double Px(double mm) { return mm * kDpi / 25.4; }

// The certificate speaks both languages at once, so its English comes from
// the console's own English texts, loaded here whatever the interface uses.
class Bilingual {
public:
    Bilingual() { loaded_ = english_.load(kEnglishFile); }
    QString Chinese(const char* text) const { return QString::fromUtf8(text); }
    QString English(const char* text) const {
        const QString t = loaded_ ? english_.translate(kContext, text) : QString();
        return t.isEmpty() ? Chinese(text) : t;
    }
    QString Both(const char* text) const {
        const QString en = English(text);
        return en == Chinese(text) ? en : Chinese(text) + QStringLiteral(" / ") + en;
    }

private:
    QTranslator english_;
    bool loaded_ = false;
};

const char* OutcomeWord(Outcome outcome) {
    switch (outcome) {
        case Outcome::Pass: return QT_TRANSLATE_NOOP("calib::CertificatePdf", "合格");
        case Outcome::Fail: return QT_TRANSLATE_NOOP("calib::CertificatePdf", "不合格");
        case Outcome::LeftOut: break;
    }
    return QT_TRANSLATE_NOOP("calib::CertificatePdf", "未校准");
}

QString Mean(const std::optional<double>& tenths) { return tenths ? MeanDegrees(*tenths) : QStringLiteral("-"); }
QString Tenths(const std::optional<std::int16_t>& tenths) { return tenths ? Degrees(*tenths) : QStringLiteral("-"); }

}  // namespace

bool CanWritePdf(const QString& path, QString& error) {
    QFile probe(path);
    if (probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) return true;
    error = probe.errorString();
    return false;
}

bool WriteCertificatePdf(const CalibrationRecord& r, const QString& path, QString& error) {
    if (!CanWritePdf(path, error)) return false;
    const Bilingual words;
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(kDpi);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setTitle(words.Both(QT_TRANSLATE_NOOP("calib::CertificatePdf", "温度校准证书")));
    pdf.setCreator(QCoreApplication::applicationName());
    QPainter p;
    if (!p.begin(&pdf)) {
        error = QCoreApplication::translate("calib::CertificatePdf", "无法写入 PDF 文件");
        return false;
    }
    const double left = Px(kMarginMm);
    const double width = Px(kPageWidthMm - 2 * kMarginMm);
    double y = Px(kMarginMm);
    QFont title(kFontFamily, kTitlePt, QFont::Bold);
    QFont text(kFontFamily, kTextPt);
    QFont small(kFontFamily, kSmallPt);

    p.setFont(title);
    p.drawText(QRectF(left, y, width, Px(2 * kLineMm)), Qt::AlignHCenter | Qt::AlignVCenter,
               words.Both(QT_TRANSLATE_NOOP("calib::CertificatePdf", "温度校准证书")));
    y += Px(3 * kLineMm);

    const auto line = [&](const char* label, const QString& value) {
        p.setFont(text);
        p.drawText(QRectF(left, y, width, Px(kLineMm)), Qt::AlignLeft | Qt::AlignVCenter,
                   words.Both(label) + QStringLiteral(": ") + value);
        y += Px(kLineMm);
    };
    line(QT_TRANSLATE_NOOP("calib::CertificatePdf", "模块 ID"), QString::number(r.moduleId));
    line(QT_TRANSLATE_NOOP("calib::CertificatePdf", "站地址"), QString::number(r.station));
    line(QT_TRANSLATE_NOOP("calib::CertificatePdf", "通信设置"),
         QStringLiteral("%1, %2, %3").arg(r.port).arg(r.baud).arg(r.lineSettings));
    line(QT_TRANSLATE_NOOP("calib::CertificatePdf", "日期时间"), IsoWithOffset(r.when));
    line(QT_TRANSLATE_NOOP("calib::CertificatePdf", "校准人员"), r.attestation.technician);
    line(QT_TRANSLATE_NOOP("calib::CertificatePdf", "参考仪器"), r.attestation.instrument);
    line(QT_TRANSLATE_NOOP("calib::CertificatePdf", "仪器证书编号"), r.attestation.instrumentCertificate);
    line(QT_TRANSLATE_NOOP("calib::CertificatePdf", "环境温度"), r.attestation.ambient);
    line(QT_TRANSLATE_NOOP("calib::CertificatePdf", "稳定窗口"),
         QStringLiteral("%1 s, ≤ %2 °C").arg(r.windowMs / 1000).arg(Degrees(r.spreadTenths)));
    line(QT_TRANSLATE_NOOP("calib::CertificatePdf", "合格容差"),
         QStringLiteral("± %1 °C").arg(Degrees(r.toleranceTenths)));
    y += Px(kLineMm);

    const double column = width / static_cast<double>(kColumns.size());
    const auto cell = [&](std::size_t c, double top, double height, const QString& value) {
        const QRectF box(left + column * static_cast<double>(c), top, column, height);
        p.drawRect(box);
        p.drawText(box.adjusted(Px(0.8), 0, -Px(0.8), 0), Qt::AlignCenter | Qt::TextWordWrap, value);
    };
    p.setFont(small);
    for (std::size_t c = 0; c < kColumns.size(); ++c)
        cell(c, y, Px(kTableHeadMm), words.Chinese(kColumns[c]) + QLatin1Char('\n') + words.English(kColumns[c]));
    y += Px(kTableHeadMm);
    p.setFont(text);
    for (std::size_t ch = 0; ch < r.channels.size(); ++ch) {
        const ChannelRecord& c = r.channels[ch];
        const bool in = c.referenceTenths.has_value();
        const std::array<QString, 9> values = {QString::number(ch + 1),
                                               Tenths(c.referenceTenths),
                                               in ? Mean(c.asFoundTenths) : QStringLiteral("-"),
                                               in ? Mean(c.asFoundErrorTenths) : QStringLiteral("-"),
                                               in ? Degrees(c.offsetBeforeTenths) : QStringLiteral("-"),
                                               in ? Tenths(c.offsetAfterTenths) : QStringLiteral("-"),
                                               in ? Mean(c.asLeftTenths) : QStringLiteral("-"),
                                               in ? Mean(c.asLeftErrorTenths) : QStringLiteral("-"),
                                               words.English(OutcomeWord(c.outcome))};
        for (std::size_t k = 0; k < values.size(); ++k) {
            p.setFont(k + 1 == values.size() ? small : text);
            cell(k, y, Px(kTableRowMm),
                 k + 1 == values.size() ? words.Chinese(OutcomeWord(c.outcome)) + QLatin1Char('\n') + values[k]
                                        : values[k]);
        }
        y += Px(kTableRowMm);
    }
    y += Px(kLineMm);
    for (std::size_t ch = 0; ch < r.channels.size(); ++ch) {
        if (r.channels[ch].verdict != Verdict::OutOfRange) continue;
        p.setFont(small);
        p.drawText(QRectF(left, y, width, Px(kLineMm)), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("%1 %2: ").arg(words.Both(kColumns[0])).arg(ch + 1) +
                       words.Both(QT_TRANSLATE_NOOP("calib::CertificatePdf",
                                                    "所需偏移超出 -12.8 到 12.7 °C, 未修正, 应检查传感器")));
        y += Px(kLineMm);
    }
    line(QT_TRANSLATE_NOOP("calib::CertificatePdf", "总结论"),
         words.Both(OutcomeWord(r.Passed() ? Outcome::Pass : Outcome::Fail)));
    y += Px(2 * kLineMm);
    line(QT_TRANSLATE_NOOP("calib::CertificatePdf", "签名"), QStringLiteral("______________________"));
    if (!p.end()) {
        error = QCoreApplication::translate("calib::CertificatePdf", "无法写入 PDF 文件");
        return false;
    }
    return true;
}

}  // namespace calib
