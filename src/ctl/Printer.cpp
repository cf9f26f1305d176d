#include "Printer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace ctl {
namespace {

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
    return QDateTime::fromMSecsSinceEpoch(epochMs).toUTC().toString(Qt::ISODateWithMs);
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
    qsizetype width = 0;
    for (const auto& [name, value] : fields) width = std::max(width, name.size());
    for (const auto& [name, value] : fields) {
        if (!value.isArray()) {
            Line(name.leftJustified(width + 2) + Table(value));
            continue;
        }
        const QJsonArray items = value.toArray();
        for (qsizetype i = 0; i < items.size(); ++i)
            Line(QStringLiteral("%1 CH%2").arg(name).arg(i + 1).leftJustified(width + 6) + Tenths(items[i]));
    }
}

void Printer::Line(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

}  // namespace ctl
