#include "LineUrl.h"

#include "protocol/Mbap.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace net {

namespace {

// The pattern below holds each label to 63 characters: one first character, up to 61 middle ones
// and one last.
constexpr int kLongestHostName = 253;

bool GoodHostName(const QString& host) {
    // Letters, digits and hyphens in dot-separated labels: what a resolver
    // takes, and nothing a shell or a URL would read otherwise.
    static const QRegularExpression name(QStringLiteral(
        "^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return host.size() <= kLongestHostName && name.match(host).hasMatch();
}

// Digits only, so signs, spaces and hex are refused before toInt. Five digits keep the number
// within int, and the range check then refuses 0 or, for example, 70000.
std::optional<std::uint16_t> ReadPort(const QString& text) {
    if (text.isEmpty() || text.size() > 5) return std::nullopt;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    const int n = text.toInt();
    if (n < 1 || n > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(n);
}

QString SchemeOf(LineUrl::Kind kind) {
    switch (kind) {
        case LineUrl::Kind::ModbusTcp: return QStringLiteral("tcp");
        case LineUrl::Kind::ComPortControl: return QStringLiteral("rfc2217");
        default: return QStringLiteral("rtu+tcp");
    }
}

// Fills the reason only when the caller asked for one, and returns nullopt so that each check can
// end the parse in one statement.
std::optional<LineUrl> Refuse(QString* why, const QString& text) {
    if (why) *why = text;
    return std::nullopt;
}

}  // namespace

QString LineUrl::Text() const {
    const bool v6 = host.contains(QLatin1Char(':'));
    return QStringLiteral("%1://%2:%3").arg(SchemeOf(kind), v6 ? QStringLiteral("[%1]").arg(host) : host).arg(port);
}

std::optional<LineUrl> ParseLineUrl(const QString& text, QString* why) {
    const QString t = text.trimmed();
    const qsizetype sep = t.indexOf(QLatin1String("://"));
    if (sep < 0) return Refuse(why, QStringLiteral("no scheme (rtu+tcp://, tcp:// or rfc2217://)"));
    const QString scheme = t.left(sep).toLower();
    LineUrl url;
    if (scheme == QLatin1String("rtu+tcp"))
        url.kind = LineUrl::Kind::RtuOverTcp;
    else if (scheme == QLatin1String("tcp"))
        url.kind = LineUrl::Kind::ModbusTcp;
    else if (scheme == QLatin1String("rfc2217"))
        url.kind = LineUrl::Kind::ComPortControl;
    else
        return Refuse(why, QStringLiteral("unknown scheme '%1' (rtu+tcp://, tcp:// or rfc2217://)").arg(t.left(sep)));

    QString rest = t.mid(sep + 3);
    if (rest.endsWith(QLatin1Char('/'))) rest.chop(1);
    QString portText;
    bool hasPort = false;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0) return Refuse(why, QStringLiteral("an IPv6 address without its closing ']'"));
        url.host = rest.mid(1, close - 1);
        const QString after = rest.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(QLatin1Char(':')))
                return Refuse(why, QStringLiteral("'%1' after the host").arg(after));
            portText = after.mid(1);
            hasPort = true;
        }
        QHostAddress address;
        if (!address.setAddress(url.host) || address.protocol() != QAbstractSocket::IPv6Protocol)
            return Refuse(why, QStringLiteral("bad host '%1'").arg(url.host));
    } else {
        // The port follows the last colon; any colon left in the host then marks an unbracketed
        // IPv6 address, which is refused below.
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        url.host = colon < 0 ? rest : rest.left(colon);
        if (colon >= 0) {
            portText = rest.mid(colon + 1);
            hasPort = true;
        }
        if (url.host.isEmpty()) return Refuse(why, QStringLiteral("no host"));
        if (url.host.contains(QLatin1Char(':')))
            return Refuse(why, QStringLiteral("an IPv6 address must stand in brackets: [%1]").arg(url.host));
        if (!GoodHostName(url.host)) return Refuse(why, QStringLiteral("bad host '%1'").arg(url.host));
    }
    if (!hasPort) {
        if (url.kind != LineUrl::Kind::ModbusTcp) return Refuse(why, QStringLiteral("no port (HOST:PORT)"));
        url.port = kv27::kModbusTcpPort;
    } else if (const auto port = ReadPort(portText)) {
        url.port = *port;
    } else {
        return Refuse(why, QStringLiteral("bad port '%1' (1 to 65535)").arg(portText));
    }
    return url;
}

}  // namespace net
