#include "Printer.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace ctl {
namespace {

constexpr int kLastFourDigitYear = 9999;

// A value as JSON text: QJsonDocument writes arrays only, so the value goes
// in one and comes out without its brackets.
QString JsonText(const QJsonValue& value) {
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

}  // namespace

QString Printer::Tenths(const QJsonValue& value) {
    return value.isDouble() ? QString::number(value.toDouble(), 'f', 1) : Table(value);
}

QString Printer::Table(const QJsonValue& value) {
    if (value.isNull()) return QStringLiteral("error");
    if (value.isDouble()) return QString::number(value.toDouble(), 'f', value.toDouble() == value.toInt() ? 0 : 1);
    if (value.isString()) return value.toString();
    if (value.isBool()) return value.toBool() ? QStringLiteral("yes") : QStringLiteral("no");
    return JsonText(value);
}

Printer::Printer(Format format, std::FILE* out) : format_(format), out_(out) {}

QString Printer::UtcTime(qint64 epochMs) {
    // By hand rather than by QDateTime's text: a one-shot read would spend
    // more on setting up its time zone and calendar than on the reading.
    using namespace std::chrono;
    const sys_time<milliseconds> at{milliseconds(epochMs)};
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss<milliseconds> time{at - day};
    // Years 1 to 9999 only, as Qt writes ISO dates: nothing for the rest.
    if (int(date.year()) < 1 || int(date.year()) > kLastFourDigitYear) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()), int(time.hours().count()), int(time.minutes().count()),
                  int(time.seconds().count()), int(time.subseconds().count()));
    return QString::fromLatin1(text);
}

QString Printer::Json(const Fields& fields) {
    QString text = QStringLiteral("{");
    for (const auto& [name, value] : fields) {
        if (text.size() > 1) text += QLatin1Char(',');
        text += JsonText(name) + QLatin1Char(':') + JsonText(value);
    }
    return text + QLatin1Char('}');
}

void Printer::Write(const Fields& fields) {
    if (format_ == Format::Json) {
        Line(Json(fields));
        return;
    }
    // One column of values, whether a line names a value or one element of
    // an array ("offsets CH1").
    std::vector<std::pair<QString, QString>> rows;
    for (const auto& [name, value] : fields) {
        if (!value.isArray()) {
            rows.emplace_back(name, Table(value));
            continue;
        }
        const QJsonArray items = value.toArray();
        for (qsizetype i = 0; i < items.size(); ++i)
            rows.emplace_back(QStringLiteral("%1 CH%2").arg(name).arg(i + 1), Tenths(items[i]));
    }
    qsizetype width = 0;
    for (const auto& [label, text] : rows) width = std::max(width, label.size());
    for (const auto& [label, text] : rows) Line(label.leftJustified(width + 2) + text);
}

void Printer::Line(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

}  // namespace ctl
