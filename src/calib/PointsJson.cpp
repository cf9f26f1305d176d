/*
 * Writes a CalibrationRecord as JSON, with fixed English words and degrees as numbers. It also
 * reads the as-left errors back from such JSON so a later calibration can take its drift from
 * them. The record holds tenths, which are divided by ten here; EarlierFromJson multiplies by ten
 * again, so both directions must agree on key names and units.
 */
#include "PointsJson.h"

#include <QJsonArray>

#include <cmath>

namespace calib {
namespace {

// Degrees to the hundredth, as the certificate shows a mean.
QJsonValue Hundredths(const std::optional<double>& tenths) {
    // Tenths times ten are hundredths, rounded, then put in degrees: 13.47 tenths becomes 134.7,
    // rounds to 135 and is written as 1.35; none becomes JSON null.
    return tenths ? QJsonValue(std::round(*tenths * 10) / 100.0) : QJsonValue();
}
QJsonValue Tenths(const std::optional<std::int16_t>& t) { return t ? QJsonValue(*t / 10.0) : QJsonValue(); }
// An uncertainty to the thousandth: the budget's parts are that small.
QJsonValue Thousandths(double c) { return std::round(c * 1000) / 1000.0; }

QJsonObject ReadingJson(const Reading& r, const Budget& b, bool conforms) {
    return {
        {QStringLiteral("reference"), Tenths(r.referenceTenths)}, {QStringLiteral("reading"), Hundredths(r.meanTenths)},
        {QStringLiteral("error"), Hundredths(r.ErrorTenths())},   {QStringLiteral("u_type_a"), Thousandths(b.typeAC)},
        {QStringLiteral("expanded_u"), Thousandths(b.expandedC)}, {QStringLiteral("conforms"), conforms}};
}

}  // namespace

QString ActionName(Action action) {
    switch (action) {
        case Action::LeftOut: return QStringLiteral("left out");
        case Action::InError: return QStringLiteral("in error");
        case Action::NoAdjustment: return QStringLiteral("no adjustment");
        case Action::Adjust: return QStringLiteral("adjusted");
        case Action::Repair: return QStringLiteral("repair");
        case Action::OutOfRange: return QStringLiteral("out of range");
    }
    // Reached only for a value outside the listed actions; gives an empty word.
    return {};
}

QJsonObject PointsJson(const CalibrationRecord& r) {
    QJsonArray points;
    for (const Point& p : r.points) {
        QJsonArray channels;
        for (std::size_t i = 0; i < p.channels.size(); ++i) {
            // Unchosen channels are left out of every point and of the summary, so each entry
            // carries its channel number, from 1.
            if (!r.channels[i].chosen) continue;
            const PointChannel& pc = p.channels[i];
            QJsonObject c{{QStringLiteral("channel"), static_cast<int>(i + 1)},
                          {QStringLiteral("as_found"), ReadingJson(pc.asFound, pc.foundBudget, pc.foundConforms)},
                          {QStringLiteral("drift"), Hundredths(pc.driftTenths)}};
            // as_left appears only where it was taken; EarlierFromJson reads as_left_taken to find
            // those points.
            if (p.asLeftTaken)
                c.insert(QStringLiteral("as_left"), ReadingJson(pc.asLeft, pc.leftBudget, pc.leftConforms));
            channels.append(c);
        }
        points.append(QJsonObject{{QStringLiteral("point"), p.nominalTenths / 10.0},
                                  {QStringLiteral("as_left_taken"), p.asLeftTaken},
                                  {QStringLiteral("channels"), channels}});
    }
    QJsonArray channels;
    for (std::size_t i = 0; i < r.channels.size(); ++i) {
        const ChannelSummary& c = r.channels[i];
        if (!c.chosen) continue;
        channels.append(
            QJsonObject{{QStringLiteral("channel"), static_cast<int>(i + 1)},
                        {QStringLiteral("action"), ActionName(c.adjustment.action)},
                        {QStringLiteral("offset_before"), c.adjustment.currentOffsetTenths / 10.0},
                        {QStringLiteral("offset_after"), Tenths(c.offsetAfterTenths)},
                        {QStringLiteral("verdict"),
                         c.conclusion == Conclusion::Pass ? QStringLiteral("pass") : QStringLiteral("fail")}});
    }
    return {{QStringLiteral("points"), points},
            {QStringLiteral("channels"), channels},
            {QStringLiteral("rule"), RuleName(r.settings.budget.rule)},
            {QStringLiteral("tolerance"), r.settings.toleranceTenths / 10.0},
            {QStringLiteral("adjustment_limit"), r.settings.limitTenths / 10.0},
            {QStringLiteral("reference_u"), r.settings.budget.referenceExpandedC},
            {QStringLiteral("as_left_at"),
             r.settings.asLeftEveryPoint ? QStringLiteral("every point") : QStringLiteral("adjustment point")},
            {QStringLiteral("earlier"), r.earlier}};
}

std::optional<EarlierAsLeft> EarlierFromJson(const QJsonObject& details) {
    EarlierAsLeft earlier;
    for (const QJsonValue& pv : details.value(QStringLiteral("points")).toArray()) {
        const QJsonObject p = pv.toObject();
        // Only points with an as-left visit are read, so a record that stopped before the as left
        // yields nullopt below.
        if (!p.value(QStringLiteral("as_left_taken")).toBool()) continue;
        // Rounding brings the nominal back to whole tenths: 37.5 becomes 375 even if the stored
        // double is a hair off.
        const auto nominal = static_cast<std::int16_t>(std::lround(p.value(QStringLiteral("point")).toDouble() * 10));
        std::array<std::optional<double>, 4> errors{};
        for (const QJsonValue& cv : p.value(QStringLiteral("channels")).toArray()) {
            const QJsonObject c = cv.toObject();
            const int ch = c.value(QStringLiteral("channel")).toInt();
            const QJsonValue e = c.value(QStringLiteral("as_left")).toObject().value(QStringLiteral("error"));
            // The stored error is degrees to the hundredth, so the tenths here can carry a
            // fraction: 1.35 becomes 13.5. Channels outside 1 to 4, or with a null error, stay
            // none.
            if (ch >= 1 && ch <= 4 && e.isDouble()) errors[static_cast<std::size_t>(ch - 1)] = e.toDouble() * 10;
        }
        // A point listed twice keeps its later entry.
        earlier[nominal] = errors;
    }
    if (earlier.empty()) return std::nullopt;
    return earlier;
}

}  // namespace calib
