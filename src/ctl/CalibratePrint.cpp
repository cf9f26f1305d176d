// kv27-ctl calibrate: the result as a table or one JSON object. At the
// current temperature (--reference) per channel, as the certificate's CSV row
// holds it; at several points (--points) per point and channel. Part of
// Program: the same printer.

#include "Calibrate.h"

#include "calib/CertificateCsv.h"
#include "calib/Points.h"
#include "calib/PointsJson.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace ctl {
namespace {

// Tenths as a JSON number in degrees, e.g. 253 becomes 25.3; absent becomes JSON null.
QJsonValue Tenths(const std::optional<std::int16_t>& t) { return t ? QJsonValue(*t / 10.0) : QJsonValue(); }
// A mean to the hundredth, as the certificate shows it.
QJsonValue Mean(const std::optional<double>& t) { return t ? QJsonValue(std::round(*t * 10) / 100.0) : QJsonValue(); }
// Table cells: a mean to the hundredth through MeanDegrees, a whole reading in tenths through
// Degrees, a dash when absent.
QString Cell(const std::optional<double>& t) { return t ? calib::MeanDegrees(*t) : QStringLiteral("-"); }
QString Cell(const std::optional<std::int16_t>& t) { return t ? calib::Degrees(*t) : QStringLiteral("-"); }
// Used by PrintPoints for its means, errors and drift.
QString Hundredths(const std::optional<double>& tenths) {
    return tenths ? calib::MeanDegrees(*tenths) : QStringLiteral("-");
}
QString Uncertainty(double c) { return QString::number(c, 'f', 3); }

// A channel at the one point of a calibration at the current temperature.
struct OnePoint {
    // Set exactly when the channel's as-found reference is set at the first point.
    bool in = false;  // it took part
    std::optional<std::int16_t> reference;
    std::optional<double> asFound;
    std::optional<double> foundError;
    std::optional<double> asLeft;
    std::optional<double> leftError;
};

// Reads only the first point. An empty record gives a OnePoint with in false and every value
// empty, so its columns print as dashes and Word says "left out". As-left values are filled only
// when the point took them.
OnePoint At(const calib::CalibrationRecord& r, std::size_t channel) {
    OnePoint c;
    if (r.points.empty()) return c;
    const calib::Point& p = r.points.front();
    const calib::PointChannel& pc = p.channels[channel];
    c.reference = pc.asFound.referenceTenths;
    c.in = c.reference.has_value();
    c.asFound = pc.asFound.meanTenths;
    c.foundError = pc.asFound.ErrorTenths();
    if (p.asLeftTaken) {
        c.asLeft = pc.asLeft.meanTenths;
        c.leftError = pc.asLeft.ErrorTenths();
    }
    return c;
}

// The result words of the certificate's CSV, and two for a refused run.
QString Word(const calib::CalibrationRecord& r, std::size_t channel, bool refused) {
    // Order of precedence: a channel not taking part is "left out" even in a refused run; in a
    // refused run, an OutOfRange adjustment is "refused" and any other "not written"; otherwise
    // the conclusion decides.
    const calib::ChannelSummary& c = r.channels[channel];
    if (!At(r, channel).in) return QStringLiteral("left out");
    if (refused)
        return c.adjustment.action == calib::Action::OutOfRange ? QStringLiteral("refused")
                                                                : QStringLiteral("not written");
    return c.conclusion == calib::Conclusion::Pass ? QStringLiteral("pass") : QStringLiteral("fail");
}

}  // namespace

// "refused" overrides the record's own pass or fail.
void CalibrateCommand::PrintCalibration(const calib::CalibrationRecord& r, bool refused, const QString& certificate) {
    const QString result = refused      ? QStringLiteral("refused")
                           : r.Passed() ? QStringLiteral("pass")
                                        : QStringLiteral("fail");
    // A record without a valid time is stamped with the time of printing.
    const qint64 when = r.when.isValid() ? r.when.toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
    if (printer_.Mode() == Format::Json) {
        // One object per channel, left-out ones included; their offset fields are null.
        QJsonArray channels;
        for (std::size_t i = 0; i < r.channels.size(); ++i) {
            const OnePoint c = At(r, i);
            const calib::Adjustment& a = r.channels[i].adjustment;
            channels.append(QJsonObject{
                {QStringLiteral("channel"), static_cast<int>(i + 1)},
                {QStringLiteral("reference"), Tenths(c.reference)},
                {QStringLiteral("as_found"), Mean(c.asFound)},
                {QStringLiteral("found_error"), Mean(c.foundError)},
                {QStringLiteral("offset_before"), c.in ? QJsonValue(a.currentOffsetTenths / 10.0) : QJsonValue()},
                {QStringLiteral("proposed"), c.in ? QJsonValue(a.proposedTenths / 10.0) : QJsonValue()},
                {QStringLiteral("offset_after"), c.in ? Tenths(r.channels[i].offsetAfterTenths) : QJsonValue()},
                {QStringLiteral("as_left"), Mean(c.asLeft)},
                {QStringLiteral("left_error"), Mean(c.leftError)},
                {QStringLiteral("result"), Word(r, i, refused)}});
        }
        Fields fields = Head(static_cast<std::uint8_t>(r.station), when);
        fields.emplace_back(QStringLiteral("id"), r.moduleId);
        fields.emplace_back(QStringLiteral("result"), result);
        // Whole seconds by integer division, e.g. 90500 ms gives 90.
        fields.emplace_back(QStringLiteral("window_s"), r.windowMs / 1000);
        fields.emplace_back(QStringLiteral("spread"), r.spreadTenths / 10.0);
        fields.emplace_back(QStringLiteral("tolerance"), r.settings.toleranceTenths / 10.0);
        fields.emplace_back(QStringLiteral("channels"), channels);
        // With a certificate, the path of the CSV written beside it is reported too.
        if (!certificate.isEmpty()) {
            fields.emplace_back(QStringLiteral("certificate"), certificate);
            fields.emplace_back(QStringLiteral("csv"), calib::CsvPathBeside(certificate));
        }
        printer_.Write(fields);
        return;
    }
    // The certificate's table, one channel a line.
    const QStringList heads = {
        QStringLiteral("channel"),    QStringLiteral("reference"),     QStringLiteral("as found"),
        QStringLiteral("difference"), QStringLiteral("offset before"), QStringLiteral("offset after"),
        QStringLiteral("as left"),    QStringLiteral("difference"),    QStringLiteral("result")};
    // Rows are built before any output so the column widths can cover the widest cell.
    std::vector<QStringList> rows;
    for (std::size_t i = 0; i < r.channels.size(); ++i) {
        const OnePoint c = At(r, i);
        const QString dash = QStringLiteral("-");
        rows.push_back({QStringLiteral("CH%1").arg(i + 1), Cell(c.reference), c.in ? Cell(c.asFound) : dash,
                        c.in ? Cell(c.foundError) : dash,
                        c.in ? calib::Degrees(r.channels[i].adjustment.currentOffsetTenths) : dash,
                        c.in ? Cell(r.channels[i].offsetAfterTenths) : dash, c.in ? Cell(c.asLeft) : dash,
                        c.in ? Cell(c.leftError) : dash, Word(r, i, refused)});
    }
    // Each column is as wide as its header or its widest cell, and every column but the last gets
    // two spaces more; e.g. "reference" with narrower cells takes 11 characters.
    std::vector<qsizetype> widths;
    for (const QString& h : heads) widths.push_back(h.size());
    for (const QStringList& row : rows)
        for (qsizetype k = 0; k < row.size(); ++k)
            widths[static_cast<std::size_t>(k)] = std::max(widths[static_cast<std::size_t>(k)], row[k].size());
    const auto line = [&](const QStringList& cells) {
        QString text;
        for (qsizetype k = 0; k < cells.size(); ++k)
            text += k + 1 == cells.size() ? cells[k] : cells[k].leftJustified(widths[static_cast<std::size_t>(k)] + 2);
        printer_.Line(text);
    };
    printer_.Line(QStringLiteral("module ID %1, station %2, %3, %4, %5")
                      .arg(r.moduleId)
                      .arg(r.station)
                      .arg(r.port)
                      .arg(r.baud)
                      .arg(r.lineSettings));
    line(heads);
    for (const QStringList& row : rows) line(row);
    // The closing line gives the result with the tolerance and the stability criterion, i.e. the
    // window in whole seconds and the spread allowed within it.
    printer_.Line(QStringLiteral("result %1 (tolerance ±%2 °C; stable over %3 s within %4 °C)")
                      .arg(result, calib::Degrees(r.settings.toleranceTenths))
                      .arg(r.windowMs / 1000)
                      .arg(calib::Degrees(r.spreadTenths)));
    if (!certificate.isEmpty())
        printer_.Line(QStringLiteral("certificate %1, %2").arg(certificate, calib::CsvPathBeside(certificate)));
}

// Same layout as the multi-point print: JSON takes every key of PointsJson at the top level, the
// table gives a row per point and chosen channel, and each channel's summary uses its conclusion.
void CalibrateCommand::PrintPoints(const calib::CalibrationRecord& r, const QString& certificate) {
    const QString result = r.Passed() ? QStringLiteral("pass") : QStringLiteral("fail");
    if (printer_.Mode() == Format::Json) {
        Fields fields = Head(static_cast<std::uint8_t>(r.station), r.when.toMSecsSinceEpoch());
        fields.emplace_back(QStringLiteral("id"), r.moduleId);
        fields.emplace_back(QStringLiteral("result"), result);
        fields.emplace_back(QStringLiteral("certificate_number"), r.certificateNumber);
        fields.emplace_back(QStringLiteral("sha256"), r.sha256);
        const QJsonObject points = calib::PointsJson(r);
        for (auto it = points.begin(); it != points.end(); ++it) fields.emplace_back(it.key(), it.value());
        if (!certificate.isEmpty()) fields.emplace_back(QStringLiteral("certificate"), certificate);
        printer_.Write(fields);
        return;
    }
    printer_.Line(
        QStringLiteral("module ID %1, station %2, %3, %4, %5; decision rule %6, tolerance ±%7 °C")
            .arg(r.moduleId)
            .arg(r.station)
            .arg(r.port)
            .arg(r.baud)
            .arg(r.lineSettings, calib::RuleName(r.settings.budget.rule), calib::Degrees(r.settings.toleranceTenths)));
    printer_.Line(
        QStringLiteral("point  channel  reference  as found  error  U(k=2)  verdict  as left  error  U(k=2)  "
                       "verdict  drift"));
    const auto verdict = [](bool ok) { return ok ? QStringLiteral("pass") : QStringLiteral("fail"); };
    // Rows for channels not chosen are skipped at every point; as-left columns are dashes where
    // the point took no as left.
    for (const calib::Point& p : r.points) {
        for (std::size_t i = 0; i < p.channels.size(); ++i) {
            if (!r.channels[i].chosen) continue;
            const calib::PointChannel& c = p.channels[i];
            const QString dash = QStringLiteral("-");
            printer_.Line(QStringLiteral("%1  CH%2  %3  %4  %5  %6  %7  %8  %9  %10  %11  %12")
                              .arg(calib::Degrees(p.nominalTenths))
                              .arg(i + 1)
                              .arg(c.asFound.referenceTenths ? calib::Degrees(*c.asFound.referenceTenths) : dash,
                                   Hundredths(c.asFound.meanTenths), Hundredths(c.asFound.ErrorTenths()),
                                   Uncertainty(c.foundBudget.expandedC), verdict(c.foundConforms),
                                   p.asLeftTaken ? Hundredths(c.asLeft.meanTenths) : dash,
                                   p.asLeftTaken ? Hundredths(c.asLeft.ErrorTenths()) : dash)
                              .arg(p.asLeftTaken ? Uncertainty(c.leftBudget.expandedC) : dash,
                                   p.asLeftTaken ? verdict(c.leftConforms) : dash,
                                   c.driftTenths ? Hundredths(c.driftTenths)
                                                 : (r.earlier ? dash : QStringLiteral("no earlier calibration"))));
        }
    }
    for (std::size_t i = 0; i < r.channels.size(); ++i) {
        const calib::ChannelSummary& c = r.channels[i];
        if (!c.chosen) continue;
        printer_.Line(
            QStringLiteral("CH%1: %2, offset %3 -> %4, %5")
                .arg(i + 1)
                .arg(calib::ActionName(c.adjustment.action), calib::Degrees(c.adjustment.currentOffsetTenths),
                     c.offsetAfterTenths ? calib::Degrees(*c.offsetAfterTenths) : QStringLiteral("-"),
                     c.conclusion == calib::Conclusion::Pass ? QStringLiteral("pass") : QStringLiteral("fail")));
    }
    // Certificate number and hash come from the record as sealed; they are printed whether or not
    // a PDF was written.
    printer_.Line(
        QStringLiteral("result %1, certificate number %2, SHA-256 %3").arg(result, r.certificateNumber, r.sha256));
    if (!certificate.isEmpty()) printer_.Line(QStringLiteral("certificate %1").arg(certificate));
}

}  // namespace ctl
