/*
 * Renders a calibration record as a bilingual A4 PDF certificate, with each label in Chinese
 * followed by its English translation from a compiled translation file. WriteCertificatePdf first
 * checks that the path can be opened for writing. It then runs the same layout twice: once with no
 * writer or painter, only to count pages, and once for real, so that every footer can print "page
 * x of y". Pages keeps the vertical position and page number, starts a new page when a line would
 * reach the footer band, and repeats the title and certificate number at the top of each page. The
 * sections are laid out in a fixed order: head, results table, conclusion, and the uncertainty
 * annex on a page of its own.
 */
#include "CertificatePdf.h"

#include "calib/CertificateCsv.h"
#include "calib/CertificateData.h"
#include "calib/PointsJson.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTranslator>

#include <functional>
#include <vector>

namespace calib {
namespace {

// Resolution given to the writer; every millimetre constant is turned into device pixels at this
// rate by Px.
constexpr int kDpi = 300;
constexpr double kMarginMm = 16;
constexpr double kPageWidthMm = 210;
constexpr double kPageHeightMm = 297;
// Band above the bottom margin kept free for the footer; Need starts a new page before any line
// would enter it.
constexpr double kFooterMm = 12;
constexpr double kLineMm = 5.5;
constexpr double kRowMm = 5;
constexpr double kHeadMm = 9;
constexpr int kTitlePt = 14;
constexpr int kTextPt = 8;
constexpr int kSmallPt = 7;
const QString kFontFamily = QStringLiteral("WenQuanYi Zen Hei");
const QString kEnglishFile = QStringLiteral(":/i18n/kv27-console_en.qm");
// Translation context for lookups; it must match the context in each QT_TRANSLATE_NOOP so that the
// extracted strings are found in the file.
constexpr const char* kContext = "calib::CertificatePdf";
const QString kModel = QStringLiteral("KV27-N");

// Example: Px(210) = 210 × 300 / 25.4 ≈ 2480 px, the width of an A4 page; Px(16) ≈ 189 px for the
// margin.
double Px(double mm) { return mm * kDpi / 25.4; }

class Bilingual {
public:
    // The load result is kept so that English can skip lookups when the file is absent and fall
    // back to the Chinese.
    Bilingual() { loaded_ = english_.load(kEnglishFile); }
    QString Chinese(const char* text) const { return QString::fromUtf8(text); }
    // QTranslator returns an empty string when it has no entry, so a missing translation also
    // falls back to the Chinese; a label is never blank.
    QString English(const char* text) const {
        const QString t = loaded_ ? english_.translate(kContext, text) : QString();
        return t.isEmpty() ? Chinese(text) : t;
    }
    // Gives "中文 / English"; when no translation exists the Chinese text appears on both sides of
    // the slash.
    QString Both(const char* text) const { return Chinese(text) + QStringLiteral(" / ") + English(text); }

private:
    QTranslator english_;
    bool loaded_ = false;
};

// Lays the certificate out on pages; without a painter it only counts them,
// so that the first pass knows the y of "page x of y".
class Pages {
public:
    // Calls Top, so page 1 begins with the heading like every later page. total is only printed by
    // Footer, so 0 is harmless in the counting pass.
    Pages(QPdfWriter* pdf, QPainter* painter, const Bilingual& words, QString number, int total)
        : pdf_(pdf), p_(painter), words_(words), number_(std::move(number)), total_(total) {
        Top();
    }
    int Count() const { return page_; }
    double Left() const { return Px(kMarginMm); }
    double Width() const { return Px(kPageWidthMm - 2 * kMarginMm); }

    // Room for `mm` more on this page, else a new one.
    void Need(double mm) {
        // The usable bottom is 297 − 16 − 12 = 269 mm. When the request does not fit, the current
        // page gets its footer, the writer starts a page (if there is one), and the heading is
        // repeated. Without a writer, only page_ advances, which is what the count relies on.
        if (y_ + Px(mm) <= Px(kPageHeightMm - kMarginMm - kFooterMm)) return;
        Footer();
        if (pdf_) pdf_->newPage();
        ++page_;
        Top();
    }
    // Advances y whether or not a painter is present, so both passes break pages at exactly the
    // same lines.
    void Text(const QString& text, int pt = kTextPt, bool bold = false, double mm = kLineMm) {
        Need(mm);
        if (p_) {
            p_->setFont(QFont(kFontFamily, pt, bold ? QFont::Bold : QFont::Normal));
            p_->drawText(QRectF(Left(), y_, Width(), Px(mm)), Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        y_ += Px(mm);
    }
    void Field(const char* label, const QString& value) { Text(words_.Both(label) + QStringLiteral(": ") + value); }
    // Skips Need, so a gap can leave y near or past the limit; the next Text or Row then starts
    // the new page.
    void Gap(double mm = kLineMm / 2) { y_ += Px(mm); }
    // One table row: cells of the given widths (fractions of the width).
    void Row(const std::vector<double>& widths, const QStringList& cells, double mm, int pt) {
        Need(mm);
        if (p_) {
            p_->setFont(QFont(kFontFamily, pt));
            double x = Left();
            for (qsizetype i = 0; i < cells.size(); ++i) {
                const QRectF box(x, y_, Width() * widths[static_cast<std::size_t>(i)], Px(mm));
                p_->drawRect(box);
                // The text is inset 0.5 mm from each side of its box and word-wrapped within the
                // fixed row height.
                p_->drawText(box.adjusted(Px(0.5), 0, -Px(0.5), 0), Qt::AlignCenter | Qt::TextWordWrap, cells[i]);
                x += box.width();
            }
        }
        y_ += Px(mm);
    }
    // Draws the last page's footer; Need only draws footers for the pages it leaves.
    void End() { Footer(); }

private:
    // Resets y to the top margin, then prints a title of double line height, the certificate
    // number and a half-line gap.
    void Top() {
        y_ = Px(kMarginMm);
        Text(words_.Both(QT_TRANSLATE_NOOP("calib::CertificatePdf", "温度校准证书")), kTitlePt, true, 2 * kLineMm);
        Text(words_.Both(QT_TRANSLATE_NOOP("calib::CertificatePdf", "证书编号")) + QStringLiteral(": ") + number_);
        Gap();
    }
    void Footer() {
        // The counting pass draws nothing. The footer occupies the lower 6 mm of the band, from
        // 275 mm to 281 mm, ending at the bottom margin.
        if (!p_) return;
        p_->setFont(QFont(kFontFamily, kSmallPt));
        const QString of =
            words_.Both(QT_TRANSLATE_NOOP("calib::CertificatePdf", "第 %1 页 共 %2 页")).arg(page_).arg(total_);
        p_->drawText(QRectF(Left(), Px(kPageHeightMm - kMarginMm - kFooterMm / 2), Width(), Px(kFooterMm / 2)),
                     Qt::AlignHCenter | Qt::AlignVCenter, number_ + QStringLiteral("    ") + of);
    }

    QPdfWriter* pdf_;
    QPainter* p_;
    const Bilingual& words_;
    QString number_;
    int total_;
    int page_ = 1;
    double y_ = 0;
};

// Absent values print as "-"; present ones are formatted by MeanDegrees.
QString Hundredths(const std::optional<double>& tenths) { return tenths ? MeanDegrees(*tenths) : QStringLiteral("-"); }
// Three decimals, e.g. 0.1234 → "0.123".
QString U(double c) { return QString::number(c, 'f', 3); }

// The laboratory, the item, the method and the rules.
void LayoutHead(Pages& pages, const CalibrationRecord& r, const Bilingual& w, const QDateTime& issued) {
    pages.Field(QT_TRANSLATE_NOOP("calib::CertificatePdf", "实验室"), r.attestation.laboratory);
    pages.Field(QT_TRANSLATE_NOOP("calib::CertificatePdf", "地址"), r.attestation.laboratoryAddress);
    pages.Gap();
    pages.Field(QT_TRANSLATE_NOOP("calib::CertificatePdf", "被校对象"),
                QStringLiteral("%1, %2 %3, %4 %5, %6 %7")
                    .arg(kModel, w.English(QT_TRANSLATE_NOOP("calib::CertificatePdf", "序列号")),
                         r.serial.isEmpty() ? QStringLiteral("-") : r.serial,
                         w.English(QT_TRANSLATE_NOOP("calib::CertificatePdf", "模块 ID")), QString::number(r.moduleId),
                         w.English(QT_TRANSLATE_NOOP("calib::CertificatePdf", "站地址")), QString::number(r.station)));
    // The state line reports trouble if any chosen channel has no as-found mean at any point. The
    // index i is used on both p.channels and r.channels.
    bool answered = true;
    for (const Point& p : r.points)
        for (std::size_t i = 0; i < p.channels.size(); ++i)
            if (r.channels[i].chosen && !p.channels[i].asFound.meanTenths) answered = false;
    pages.Field(QT_TRANSLATE_NOOP("calib::CertificatePdf", "状态"),
                answered ? w.Both(QT_TRANSLATE_NOOP("calib::CertificatePdf", "收到时工作正常, 各通道读数稳定"))
                         : w.Both(QT_TRANSLATE_NOOP("calib::CertificatePdf", "收到时有通道无稳定读数")));
    pages.Field(QT_TRANSLATE_NOOP("calib::CertificatePdf", "通信设置"),
                QStringLiteral("%1, %2, %3").arg(r.port).arg(r.baud).arg(r.lineSettings));
    // Collected here for the points field below.
    QStringList points;
    for (const Point& p : r.points) points << Degrees(p.nominalTenths);
    pages.Field(QT_TRANSLATE_NOOP("calib::CertificatePdf", "方法"),
                w.English(QT_TRANSLATE_NOOP("calib::CertificatePdf", "在恒温槽中与参考温度计比较; 偏移调整")));
    pages.Field(QT_TRANSLATE_NOOP("calib::CertificatePdf", "校准点"),
                points.join(QStringLiteral(", ")) + QStringLiteral(" °C"));
    pages.Field(QT_TRANSLATE_NOOP("calib::CertificatePdf", "稳定窗口"),
                QStringLiteral("%1 s, ≤ %2 °C").arg(r.windowMs / 1000).arg(Degrees(r.spreadTenths)));
    // When as-left is not taken at every point, names the nominal temperature of the point that
    // AdjustmentPoint picks from the point count.
    pages.Field(QT_TRANSLATE_NOOP("calib::CertificatePdf", "校准后测量"),
                r.settings.asLeftEveryPoint
                    ? w.English(QT_TRANSLATE_NOOP("calib::CertificatePdf", "每个校准点"))
                    : w.English(QT_TRANSLATE_NOOP("calib::CertificatePdf", "调整点")) + QStringLiteral(" ") +
                          Degrees(r.points[AdjustmentPoint(r.points.size())].nominalTenths) + QStringLiteral(" °C"));
    pages.Field(QT_TRANSLATE_NOOP("calib::CertificatePdf", "校准日期"), IsoWithOffset(r.when));
    // issued comes from the caller, so both passes print the same text and break pages
    // identically.
    pages.Field(QT_TRANSLATE_NOOP("calib::CertificatePdf", "签发日期"), IsoWithOffset(issued));
    pages.Field(QT_TRANSLATE_NOOP("calib::CertificatePdf", "环境条件"), r.attestation.ambient);
    pages.Field(QT_TRANSLATE_NOOP("calib::CertificatePdf", "校准人员"), r.attestation.technician);
    // The expanded uncertainty is filled by a separate arg(double), after the three string
    // placeholders have been used.
    pages.Field(QT_TRANSLATE_NOOP("calib::CertificatePdf", "参考仪器 (溯源)"),
                QStringLiteral("%1, %2 %3, U = %4 °C (k = 2)")
                    .arg(r.attestation.instrument, w.English(QT_TRANSLATE_NOOP("calib::CertificatePdf", "证书编号")),
                         r.attestation.instrumentCertificate)
                    .arg(r.settings.budget.referenceExpandedC));
    // The rule sentence follows the budget's decision rule: guarded acceptance adds U to |error|,
    // while simple acceptance compares |error| alone with the tolerance.
    pages.Field(QT_TRANSLATE_NOOP("calib::CertificatePdf", "判定规则"),
                w.English(r.settings.budget.rule == DecisionRule::Guarded
                              ? QT_TRANSLATE_NOOP("calib::CertificatePdf", "保护带接受: |误差| + U ≤ 允差")
                              : QT_TRANSLATE_NOOP("calib::CertificatePdf", "简单接受: |误差| ≤ 允差")) +
                    QStringLiteral(", ") + w.English(QT_TRANSLATE_NOOP("calib::CertificatePdf", "允差")) +
                    QStringLiteral(" ± %1 °C").arg(Degrees(r.settings.toleranceTenths)));
    pages.Gap();
}

// Per point and channel as found and as left: one point, one row per channel.
void LayoutResults(Pages& pages, const CalibrationRecord& r, const Bilingual& w) {
    pages.Text(w.Both(QT_TRANSLATE_NOOP("calib::CertificatePdf", "结果 (°C)")), kTextPt, true);
    pages.Text(w.English(QT_TRANSLATE_NOOP("calib::CertificatePdf", "U: 扩展不确定度 (k = 2)")), kSmallPt);
    pages.Text(w.English(QT_TRANSLATE_NOOP("calib::CertificatePdf", "漂移")) + QStringLiteral(": ") +
                   (r.earlier ? w.English(QT_TRANSLATE_NOOP("calib::CertificatePdf", "校准前误差减去上次校准后误差"))
                              : w.English(QT_TRANSLATE_NOOP("calib::CertificatePdf", "无上次校准"))),
               kSmallPt);
    // Twelve widths, one per heading below, summing to 1.0.
    const std::vector<double> widths = {0.07, 0.05, 0.08, 0.09, 0.08, 0.07, 0.09, 0.09, 0.08, 0.07, 0.09, 0.14};
    const std::vector<const char*> heads = {
        QT_TRANSLATE_NOOP("calib::CertificatePdf", "校准点"), QT_TRANSLATE_NOOP("calib::CertificatePdf", "通道"),
        QT_TRANSLATE_NOOP("calib::CertificatePdf", "参考"),   QT_TRANSLATE_NOOP("calib::CertificatePdf", "校准前"),
        QT_TRANSLATE_NOOP("calib::CertificatePdf", "误差"),   QT_TRANSLATE_NOOP("calib::CertificatePdf", "U"),
        QT_TRANSLATE_NOOP("calib::CertificatePdf", "判定"),   QT_TRANSLATE_NOOP("calib::CertificatePdf", "校准后"),
        QT_TRANSLATE_NOOP("calib::CertificatePdf", "误差"),   QT_TRANSLATE_NOOP("calib::CertificatePdf", "U"),
        QT_TRANSLATE_NOOP("calib::CertificatePdf", "判定"),   QT_TRANSLATE_NOOP("calib::CertificatePdf", "漂移")};
    QStringList head;
    for (const char* h : heads) head << w.English(h);
    const auto verdict = [&w](bool ok) {
        return ok ? w.English(QT_TRANSLATE_NOOP("calib::CertificatePdf", "合格"))
                  : w.English(QT_TRANSLATE_NOOP("calib::CertificatePdf", "不合格"));
    };
    // The heading row is 9 mm tall, against 5 mm for data rows, to leave room for wrapped
    // headings.
    pages.Row(widths, head, kHeadMm, kSmallPt);
    for (const Point& p : r.points) {
        for (std::size_t i = 0; i < p.channels.size(); ++i) {
            // Unchosen channels are left out here, in the conclusion and in the annex.
            if (!r.channels[i].chosen) continue;
            const PointChannel& c = p.channels[i];
            const QString dash = QStringLiteral("-");
            // The as-left columns show "-" for a point whose as-left reading was not taken. The
            // drift column shows the drift when there is one; otherwise "-" if an earlier
            // calibration exists, else "no previous calibration".
            pages.Row(
                widths,
                {Degrees(p.nominalTenths), QString::number(i + 1),
                 c.asFound.referenceTenths ? Degrees(*c.asFound.referenceTenths) : dash,
                 Hundredths(c.asFound.meanTenths), Hundredths(c.asFound.ErrorTenths()), U(c.foundBudget.expandedC),
                 verdict(c.foundConforms), p.asLeftTaken ? Hundredths(c.asLeft.meanTenths) : dash,
                 p.asLeftTaken ? Hundredths(c.asLeft.ErrorTenths()) : dash,
                 p.asLeftTaken ? U(c.leftBudget.expandedC) : dash, p.asLeftTaken ? verdict(c.leftConforms) : dash,
                 c.driftTenths
                     ? Hundredths(c.driftTenths)
                     : (r.earlier ? dash : w.English(QT_TRANSLATE_NOOP("calib::CertificatePdf", "无上次校准")))},
                kRowMm, kSmallPt);
        }
    }
}

// Each channel's adjustment, the statement of conformity and who authorises it.
void LayoutConclusion(Pages& pages, const CalibrationRecord& r, const Bilingual& w) {
    pages.Gap();
    pages.Text(w.Both(QT_TRANSLATE_NOOP("calib::CertificatePdf", "调整")), kTextPt, true);
    // One line per chosen channel: the action, the offset before and after (or "-"), and the
    // channel's conclusion.
    for (std::size_t i = 0; i < r.channels.size(); ++i) {
        const ChannelSummary& c = r.channels[i];
        if (!c.chosen) continue;
        pages.Text(
            QStringLiteral("%1 %2: %3; %4 %5 -> %6 °C; %7")
                .arg(w.English(QT_TRANSLATE_NOOP("calib::CertificatePdf", "通道")))
                .arg(i + 1)
                .arg(ActionName(c.adjustment.action), w.English(QT_TRANSLATE_NOOP("calib::CertificatePdf", "偏移")),
                     Degrees(c.adjustment.currentOffsetTenths),
                     c.offsetAfterTenths ? Degrees(*c.offsetAfterTenths) : QStringLiteral("-"),
                     c.conclusion == Conclusion::Pass
                         ? w.English(QT_TRANSLATE_NOOP("calib::CertificatePdf", "合格"))
                         : w.English(QT_TRANSLATE_NOOP("calib::CertificatePdf", "不合格"))),
            kSmallPt);
    }
    pages.Gap();
    // The overall statement follows r.Passed(), with a repair note appended when any channel needs
    // repair.
    pages.Field(
        QT_TRANSLATE_NOOP("calib::CertificatePdf", "符合性声明"),
        (r.Passed() ? w.English(QT_TRANSLATE_NOOP("calib::CertificatePdf", "按判定规则, 校准后符合"))
                    : w.English(QT_TRANSLATE_NOOP("calib::CertificatePdf", "按判定规则, 校准后不符合"))) +
            (r.AnyRepair() ? QStringLiteral("; ") + w.English(QT_TRANSLATE_NOOP("calib::CertificatePdf", "需要修理"))
                           : QString()));
    pages.Gap();
    pages.Field(
        QT_TRANSLATE_NOOP("calib::CertificatePdf", "批准人"),
        QStringLiteral("%1, %2   ______________________").arg(r.attestation.authoriser, r.attestation.authoriserRole));
    // The same hash is placed in the XMP metadata by WriteCertificatePdf.
    pages.Text(QStringLiteral("SHA-256: ") + r.sha256);
}

// The uncertainty budget, on a page of its own.
void LayoutAnnex(Pages& pages, const CalibrationRecord& r, const Bilingual& w) {
    // No position on a page can fit 297 mm, so this always starts a fresh page. Need breaks only
    // once, so exactly one new page begins.
    pages.Need(kPageHeightMm);
    pages.Text(w.Both(QT_TRANSLATE_NOOP("calib::CertificatePdf", "附录: 不确定度评定")), kTextPt, true);
    pages.Text(w.English(QT_TRANSLATE_NOOP("calib::CertificatePdf",
                                           "参考: U_ref / 2; 分辨力: 0.1 / (2√3), 矩形分布; A 类: s / √n")),
               kSmallPt);
    pages.Text(w.English(QT_TRANSLATE_NOOP("calib::CertificatePdf", "合成: 平方和根; 扩展不确定度 (k = 2) = 2 × 合成")),
               kSmallPt);
    // Seven widths for the seven annex columns, summing to 1.0.
    const std::vector<double> annex = {0.12, 0.12, 0.12, 0.16, 0.16, 0.16, 0.16};
    const std::vector<const char*> annexHeads = {
        QT_TRANSLATE_NOOP("calib::CertificatePdf", "校准点"),      QT_TRANSLATE_NOOP("calib::CertificatePdf", "通道"),
        QT_TRANSLATE_NOOP("calib::CertificatePdf", "参考"),        QT_TRANSLATE_NOOP("calib::CertificatePdf", "分辨力"),
        QT_TRANSLATE_NOOP("calib::CertificatePdf", "A 类"),        QT_TRANSLATE_NOOP("calib::CertificatePdf", "合成"),
        QT_TRANSLATE_NOOP("calib::CertificatePdf", "扩展 (k = 2)")};
    QStringList annexHead;
    for (const char* h : annexHeads) annexHead << w.English(h);
    pages.Row(annex, annexHead, kHeadMm, kSmallPt);
    for (const Point& p : r.points) {
        for (std::size_t i = 0; i < p.channels.size(); ++i) {
            if (!r.channels[i].chosen) continue;
            // The annex shows only the as-found budget for each point and channel.
            const Budget& b = p.channels[i].foundBudget;
            pages.Row(annex,
                      {Degrees(p.nominalTenths), QString::number(i + 1), U(b.referenceC), U(b.resolutionC), U(b.typeAC),
                       U(b.combinedC), U(b.expandedC)},
                      kRowMm, kSmallPt);
        }
    }
}

// Pages advances cumulatively, so this order fixes where each section falls. Both passes call this
// same function, which keeps the counted total equal to the drawn pages.
void Layout(Pages& pages, const CalibrationRecord& r, const Bilingual& w, const QDateTime& issued) {
    LayoutHead(pages, r, w, issued);
    LayoutResults(pages, r, w);
    LayoutConclusion(pages, r, w);
    LayoutAnnex(pages, r, w);
    pages.End();
}

}  // namespace

// Opening with Truncate empties any existing file at the path, even if the later writing fails.
bool CanWritePdf(const QString& path, QString& error) {
    QFile probe(path);
    if (probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) return true;
    error = probe.errorString();
    return false;
}

bool WriteCertificatePdf(const CalibrationRecord& r, const QString& path, QString& error) {
    // Checked first, so an unwritable path fails before any layout work.
    if (!CanWritePdf(path, error)) return false;
    const Bilingual words;
    const QDateTime issued = QDateTime::currentDateTime();
    // The counting pass has no writer and no painter; only its Count() is used.
    Pages count(nullptr, nullptr, words, r.certificateNumber, 0);
    Layout(count, r, words, issued);

    // The resolution matches kDpi so that Px pixels map to real millimetres. Margins are zero
    // because Pages applies its own.
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(kDpi);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setTitle(words.Both(QT_TRANSLATE_NOOP("calib::CertificatePdf", "温度校准证书")) + QStringLiteral(" ") +
                 r.certificateNumber);
    pdf.setCreator(QCoreApplication::applicationName());
    pdf.setDocumentXmpMetadata(XmpPacket(CertifiedData(r), r.sha256));
    QPainter painter;
    // Failures of begin and end are reported with the same translated message.
    if (!painter.begin(&pdf)) {
        error = QCoreApplication::translate(kContext, "无法写入 PDF 文件");
        return false;
    }
    // The real pass receives the counted total for the footers.
    Pages pages(&pdf, &painter, words, r.certificateNumber, count.Count());
    Layout(pages, r, words, issued);
    // end() finishes the file; a failure here is reported like a failed begin.
    if (!painter.end()) {
        error = QCoreApplication::translate(kContext, "无法写入 PDF 文件");
        return false;
    }
    return true;
}

}  // namespace calib
