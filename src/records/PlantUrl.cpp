#include "PlantUrl.h"

#include <QCoreApplication>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <array>

namespace records {
namespace {

// An unreachable server costs the station this long per attempt, at most.
constexpr int kDefaultConnectTimeoutS = 5;

// libpq's settings a URL may carry: where to connect, TLS, time-outs. Secrets
// (password, sslpassword) are not among them.
constexpr std::array<const char*, 17> kPassedOn = {"sslmode",
                                                   "sslrootcert",
                                                   "sslcert",
                                                   "sslkey",
                                                   "sslcrl",
                                                   "sslcrldir",
                                                   "sslsni",
                                                   "ssl_min_protocol_version",
                                                   "ssl_max_protocol_version",
                                                   "gssencmode",
                                                   "channel_binding",
                                                   "connect_timeout",
                                                   "application_name",
                                                   "target_session_attrs",
                                                   "keepalives",
                                                   "keepalives_idle",
                                                   "passfile"};

QString PasswordAdvice() {
    return QCoreApplication::translate(
        "records::PlantUrl",
        "地址中含有密码: 密码不写在设置文件或命令行中. 请把它放进 ~/.pgpass (或 PGPASSFILE 指定的文件), "
        "或设置 PGPASSWORD");
}

// A value as libpq's connection string takes it: quoted, its quotes and
// backslashes escaped, so that it cannot end early and add a setting.
QString Quoted(QString value) {
    // Backslashes are doubled before quotes are escaped; in the other order the backslash added
    // before each quote would be doubled too. Example: a'b becomes 'a\'b'.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

}  // namespace

std::optional<PlantUrl> PlantUrl::Parse(const QString& text, QString& why) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // The message shows the text without its password, so a rejected URL never echoes one.
    if (!url.isValid() || (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres"))) {
        why =
            QCoreApplication::translate(
                "records::PlantUrl", "%1 不是 PostgreSQL 地址, 应为 postgresql://用户@主机/数据库?sslmode=verify-full")
                .arg(url.toDisplayString(QUrl::RemovePassword));
        return std::nullopt;
    }
    if (!url.password().isEmpty()) {
        why = PasswordAdvice();
        return std::nullopt;
    }
    PlantUrl p;
    // Query and password are dropped from the shown form, so messages never carry option values
    // such as key paths.
    p.shown = url.toDisplayString(QUrl::RemovePassword | QUrl::RemoveQuery);
    p.host = url.host();
    // port(-1) yields -1 when the URL has none, and Connect then leaves the driver's port unset.
    p.port = url.port(-1);
    p.user = url.userName();
    // The path without its leading slash: /plant gives plant.
    p.database = url.path().mid(1);
    QStringList options;
    bool timeout = false;
    // Values are fully decoded before the checks, so a percent-encoded ';' or quote is still
    // caught below.
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("password") || key == QLatin1String("sslpassword")) {
            why = PasswordAdvice();
            return std::nullopt;
        }
        // libpq's own names for what the URL's parts also say.
        if (key == QLatin1String("host")) {
            p.host = value;
            continue;
        }
        if (key == QLatin1String("port")) {
            bool ok = false;
            p.port = value.toInt(&ok);
            // A port in 1..65535 replaces the URL's port. Any other value falls through to the
            // error below, which the key == port test forces because port is not in kPassedOn.
            if (ok && p.port > 0 && p.port < 65536) continue;
        } else if (key == QLatin1String("user")) {
            p.user = value;
            continue;
        } else if (key == QLatin1String("dbname")) {
            p.database = value;
            continue;
        }
        const bool known = std::any_of(kPassedOn.begin(), kPassedOn.end(),
                                       [&key](const char* name) { return key == QLatin1String(name); });
        // The driver splits its options at ';': such a value would become two.
        if (!known || value.contains(QLatin1Char(';')) || key == QLatin1String("port")) {
            QStringList names;
            for (const char* name : kPassedOn) names << QString::fromLatin1(name);
            why = QCoreApplication::translate("records::PlantUrl",
                                              "%1=%2 不能用于记录的数据库; 可用的设置: host, port, user, dbname, %3")
                      .arg(key, value, names.join(QStringLiteral(", ")));
            return std::nullopt;
        }
        // Notes an explicit connect_timeout, so the default is not added a second time.
        timeout |= key == QLatin1String("connect_timeout");
        options << key + QLatin1Char('=') + Quoted(value);
    }
    if (!timeout) options << QStringLiteral("connect_timeout=%1").arg(kDefaultConnectTimeoutS);
    p.options = options.join(QLatin1Char(';'));
    return p;
}

}  // namespace records
