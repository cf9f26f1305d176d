/*
 * Reads and writes profiles as JSON text and checks their values. Parse checks the header first,
 * then hands each key to its reader, which checks the value and only then stores it. The first
 * problem stops the parse with a FileError naming the key and, for offsets, the channel. Load
 * limits how much it reads before parsing. Json writes the keys by hand in a fixed order, and Save
 * runs Check first so no value Parse would refuse is ever written.
 */
#include "ProfileFile.h"

#include "protocol/Station.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLocale>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace profile {
namespace {

// Key spellings used by the readers and by the error messages.
const QString kFormatKey = QStringLiteral("format");
const QString kVersionKey = QStringLiteral("version");
const QString kAddressKey = QStringLiteral("address");
// The address's key before kv27-ctl's output and the profile had one name
// for it: files written so are read as they are.
const QString kOldAddressKey = QStringLiteral("station");
const QString kBaudKey = QStringLiteral("baud");
const QString kParityKey = QStringLiteral("parity");
const QString kStopBitsKey = QStringLiteral("stop_bits");
const QString kOffsetsKey = QStringLiteral("offsets");

// Builds a FileError whose message starts with where the problem is. Field "baud" gives "baud:
// ...". Field "offsets" with channel 2 gets a translated prefix naming channel 2. An empty field
// leaves the message unprefixed, for problems with the whole file.
FileError Error(Problem problem, const QString& field, const QString& message, int channel = 0) {
    const QString where =
        channel > 0 ? QCoreApplication::translate("profile::ProfileFile", "%1 通道%2").arg(field).arg(channel) : field;
    return {problem, field, channel, where.isEmpty() ? message : QStringLiteral("%1: %2").arg(where, message)};
}

// Names a JSON type for messages; null and an undefined value both come out as null.
QString TypeName(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::Double: return QCoreApplication::translate("profile::ProfileFile", "数字");
        case QJsonValue::String: return QCoreApplication::translate("profile::ProfileFile", "文字");
        case QJsonValue::Array: return QCoreApplication::translate("profile::ProfileFile", "列表");
        case QJsonValue::Object: return QCoreApplication::translate("profile::ProfileFile", "对象");
        case QJsonValue::Bool: return QCoreApplication::translate("profile::ProfileFile", "true/false");
        default: return QStringLiteral("null");
    }
}

// Shows a value as the file has it: strings in quotes, numbers in shortest form (19200 stays
// 19200, 0.25 stays 0.25), anything else by its type name.
QString Shown(const QJsonValue& v) {
    if (v.isString()) return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    if (v.isDouble()) return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    return TypeName(v);
}

FileError WrongType(const QString& field, const QString& expected, const QJsonValue& found, int channel = 0) {
    return Error(
        Problem::WrongType, field,
        QCoreApplication::translate("profile::ProfileFile", "应为%1, 文件中为%2").arg(expected, TypeName(found)),
        channel);
}

// A whole number, or the error that says why the value is not one.
std::optional<double> WholeNumber(const QJsonValue& v, const QString& field, FileError& error) {
    // A string such as "19200" is refused as the wrong type rather than converted.
    if (!v.isDouble()) {
        error = WrongType(field, QCoreApplication::translate("profile::ProfileFile", "整数"), v);
        return std::nullopt;
    }
    const double d = v.toDouble();
    // A fraction is a Precision problem, so 7.5 is refused before its range is looked at.
    if (std::floor(d) != d) {
        error = Error(Problem::Precision, field,
                      QCoreApplication::translate("profile::ProfileFile", "%1 不是整数").arg(Shown(v)));
        return std::nullopt;
    }
    // The value stays a double so callers can test its range before casting it to an integer type.
    return d;
}

// The rates listed in messages, leaving out the one the module has but the PC port cannot run.
QString RateList() {
    QStringList rates;
    for (const std::uint32_t rate : kv27::kBaudRates)
        if (rate != kv27::kUnsupportedRate) rates << QString::number(rate);
    return rates.join(QStringLiteral(", "));
}

std::optional<FileError> CheckAddress(double station, const QString& key = kAddressKey) {
    // Only a number an address byte can hold is made an integer: one of a
    // hundred digits has no integer to become.
    const bool inByte = station >= 0 && station <= kv27::kLastAddressByte;
    // Check also calls this, with a value taken from a uint8_t. For example, 300 fails the byte
    // test and is refused without any cast. 7 passes it, and StationAllowed then decides.
    if (!inByte || !kv27::StationAllowed(static_cast<long long>(station), kv27::StationUse::Module))
        return Error(Problem::OutOfRange, key,
                     QCoreApplication::translate("profile::ProfileFile", "%1 超出范围, 站地址应为%2到%3")
                         .arg(QString::number(station, 'g', QLocale::FloatingPointShortest))
                         .arg(kv27::kFirstStation)
                         .arg(kv27::kLastStation));
    return std::nullopt;
}

std::optional<FileError> CheckBaud(double baud) {
    // The unsupported rate is tested first, so it gets its own problem and explanation instead of
    // a plain out-of-range message.
    if (baud == kv27::kUnsupportedRate)
        return Error(Problem::UnsupportedValue, kBaudKey,
                     QCoreApplication::translate("profile::ProfileFile",
                                                 "43000 模块有, 但PC串口不支持: 写入后将无法再与模块通信"));
    // The bounds keep the cast to uint32_t defined. Within them, only a rate BaudRatePosition
    // finds passes: 19200 passes, while 19201 is refused with the list of rates.
    if (baud < 0 || baud > 0xFFFFFFFF || !kv27::BaudRatePosition(static_cast<std::uint32_t>(baud)))
        return Error(Problem::OutOfRange, kBaudKey,
                     QCoreApplication::translate("profile::ProfileFile", "%1 不是模块的波特率 (可用: %2)")
                         .arg(QString::number(baud, 'g', QLocale::FloatingPointShortest), RateList()));
    return std::nullopt;
}

std::optional<FileError> CheckStopBits(std::uint8_t position) {
    // 1.5 stop bits are caught first so they get their own problem and explanation.
    if (position == kv27::kUnsupportedStopBits)
        return Error(Problem::UnsupportedValue, kStopBitsKey,
                     QCoreApplication::translate("profile::ProfileFile",
                                                 "1.5 模块有, 但PC串口不支持: 写入后将无法再与模块通信"));
    if (position >= kv27::kStopBitsNames.size())
        return Error(Problem::OutOfRange, kStopBitsKey,
                     QCoreApplication::translate("profile::ProfileFile", "应为 \"1\" 或 \"2\""));
    return std::nullopt;
}

// p changes only after every check has passed, so a refused value leaves it as it was.
std::optional<FileError> ReadAddressAs(const QJsonValue& v, Profile& p, const QString& key) {
    FileError error;
    const auto n = WholeNumber(v, key, error);
    if (!n) return error;
    if (auto bad = CheckAddress(*n, key)) return bad;
    p.station = static_cast<std::uint8_t>(*n);
    return std::nullopt;
}

// One entry point per spelling, each with the reader signature, so every error names the key the
// file actually used.
std::optional<FileError> ReadAddress(const QJsonValue& v, Profile& p) { return ReadAddressAs(v, p, kAddressKey); }
std::optional<FileError> ReadOldAddress(const QJsonValue& v, Profile& p) { return ReadAddressAs(v, p, kOldAddressKey); }

std::optional<FileError> ReadBaud(const QJsonValue& v, Profile& p) {
    FileError error;
    const auto n = WholeNumber(v, kBaudKey, error);
    if (!n) return error;
    if (auto bad = CheckBaud(*n)) return bad;
    p.baud = static_cast<std::uint32_t>(*n);
    return std::nullopt;
}

std::optional<FileError> ReadParity(const QJsonValue& v, Profile& p) {
    if (!v.isString())
        return WrongType(
            kParityKey, QCoreApplication::translate("profile::ProfileFile", "文字 (\"NONE\", \"ODD\" 或 \"EVEN\")"), v);
    // Surrounding spaces and letter case are ignored, so " even " reads as EVEN.
    const QString text = v.toString().trimmed().toUpper();
    for (std::size_t i = 0; i < kv27::kParityNames.size(); ++i) {
        // The stored value is the index into kParityNames, the same position ParityText turns back
        // into a name.
        if (text == QLatin1String(kv27::kParityNames[i].data(), static_cast<qsizetype>(kv27::kParityNames[i].size()))) {
            p.parity = static_cast<std::uint8_t>(i);
            return std::nullopt;
        }
    }
    return Error(
        Problem::OutOfRange, kParityKey,
        QCoreApplication::translate("profile::ProfileFile", "%1 不是校验方式, 应为 NONE, ODD 或 EVEN").arg(Shown(v)));
}

// Stop bits are strings in the file, so a bare number 1 is the wrong type.
std::optional<FileError> ReadStopBits(const QJsonValue& v, Profile& p) {
    if (!v.isString())
        return WrongType(kStopBitsKey, QCoreApplication::translate("profile::ProfileFile", "文字 (\"1\" 或 \"2\")"), v);
    const QString text = v.toString().trimmed();
    // The file writes "1" and "2"; the window's "1.0" and "2.0" mean the same.
    static const std::pair<const char*, std::uint8_t> kNames[] = {
        {"1", kv27::kStopBits1Position}, {"1.0", kv27::kStopBits1Position}, {"1.5", kv27::kStopBits1_5Position},
        {"2", kv27::kStopBits2Position}, {"2.0", kv27::kStopBits2Position},
    };
    // The match is exact after trimming, so "1.00" falls through to the out-of-range error.
    for (const auto& [name, position] : kNames) {
        if (text != QLatin1String(name)) continue;
        // "1.5" matches a name, but CheckStopBits refuses its position as unsupported. The
        // technician is told why rather than seeing an unknown value.
        if (auto bad = CheckStopBits(position)) return bad;
        p.stopBits = position;
        return std::nullopt;
    }
    return Error(
        Problem::OutOfRange, kStopBitsKey,
        QCoreApplication::translate("profile::ProfileFile", "%1 不是停止位, 应为 \"1\" 或 \"2\"").arg(Shown(v)));
}

std::optional<FileError> ReadOffsets(const QJsonValue& v, Profile& p) {
    if (!v.isArray())
        return WrongType(
            kOffsetsKey,
            QCoreApplication::translate("profile::ProfileFile", "4个数字的列表 (通道1到4, 不设置的写 null)"), v);
    const QJsonArray list = v.toArray();
    // A list of any other length is refused rather than padded or cut.
    if (list.size() != kv27::kChannelCount)
        return Error(
            Problem::OutOfRange, kOffsetsKey,
            QCoreApplication::translate("profile::ProfileFile", "应为4个值 (通道1到4, 不设置的写 null), 文件中有%1个")
                .arg(list.size()));
    for (int ch = 1; ch <= kv27::kChannelCount; ++ch) {
        const QJsonValue one = list.at(ch - 1);
        // null leaves that channel's optional empty, so nothing is written to that channel or
        // compared for it.
        if (one.isNull()) continue;
        if (!one.isDouble())
            return WrongType(kOffsetsKey, QCoreApplication::translate("profile::ProfileFile", "数字 (℃) 或 null"), one,
                             ch);
        std::int16_t tenths = 0;
        // ExactTenths turns degrees into the register's tenths: 0.5 gives 5 and -0.3 gives -3.
        // 0.25 is too fine, and a value beyond the stated range does not fit.
        switch (kv27::ExactTenths(one.toDouble(), tenths)) {
            case kv27::TenthsProblem::OutOfRange:
                return Error(Problem::OutOfRange, kOffsetsKey,
                             QCoreApplication::translate("profile::ProfileFile", "%1 超出范围 (-3276.8到3276.7)")
                                 .arg(Shown(one)),
                             ch);
            case kv27::TenthsProblem::MoreThanOneDecimal:
                return Error(
                    Problem::Precision, kOffsetsKey,
                    QCoreApplication::translate("profile::ProfileFile", "%1 最多一位小数 (单位为0.1℃)").arg(Shown(one)),
                    ch);
            case kv27::TenthsProblem::None: break;
        }
        // Channels before a failing one are already stored, but Parse discards the whole profile
        // on any error.
        p.offsets[static_cast<std::size_t>(ch - 1)] = tenths;
    }
    return std::nullopt;
}

std::optional<FileError> ReadHeader(const QJsonObject& o) {
    const QJsonValue format = o.value(kFormatKey);
    if (format.isUndefined())
        return Error(
            Problem::Format, kFormatKey,
            QCoreApplication::translate("profile::ProfileFile", "缺少, 配置文件应有 \"format\": \"kv27-profile\""));
    // Whole JSON values are compared, so a number or any other string fails here.
    if (format != QJsonValue(QLatin1String(kFormatTag)))
        return Error(Problem::Format, kFormatKey,
                     QCoreApplication::translate("profile::ProfileFile", "%1 不是KV27-N配置文件的标记 \"kv27-profile\"")
                         .arg(Shown(format)));
    const QJsonValue version = o.value(kVersionKey);
    if (version.isUndefined())
        return Error(Problem::Version, kVersionKey,
                     QCoreApplication::translate("profile::ProfileFile", "缺少, 应为 %1").arg(kVersion));
    // A non-number becomes 0 only so the next test fails on it. 1.5, 0 and "1" all count as
    // invalid version numbers.
    const double v = version.isDouble() ? version.toDouble() : 0;
    if (!version.isDouble() || std::floor(v) != v || v < 1)
        return Error(Problem::Version, kVersionKey,
                     QCoreApplication::translate("profile::ProfileFile", "%1 不是版本号, 应为 %2")
                         .arg(Shown(version))
                         .arg(kVersion));
    // A well-formed higher version such as 2 gets its own problem: this program does not know that
    // version's keys, so it takes none of them.
    if (v > kVersion)
        return Error(Problem::NewerVersion, kVersionKey,
                     QCoreApplication::translate(
                         "profile::ProfileFile",
                         "此文件为第%1版格式, 由更新的程序写成; 本程序只能读取第%2版, 文件中的设置一项也未采用")
                         .arg(QString::number(v, 'g', QLocale::FloatingPointShortest))
                         .arg(kVersion));
    return std::nullopt;
}

}  // namespace

// Checks run in this order: syntax, object, header, the address clash, then each key. The first
// failure sets error and returns nullopt. On success, error is left untouched.
std::optional<Profile> ProfileFile::Parse(const QByteArray& json, FileError& error) {
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
    if (parse.error != QJsonParseError::NoError) {
        // parse.offset gives the position of the syntax error in the message. The field is empty
        // because the whole file is at fault.
        error = Error(Problem::Syntax, {},
                      tr("不是有效的JSON (第%1个字符处: %2)").arg(parse.offset).arg(parse.errorString()));
        return std::nullopt;
    }
    if (!doc.isObject()) {
        error = Error(Problem::NotAnObject, {}, tr("文件内容应为一个JSON对象 { ... }"));
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    // The version decides which keys are known: a newer file is refused as
    // such, before its keys are judged.
    if (auto bad = ReadHeader(o)) {
        error = *bad;
        return std::nullopt;
    }
    using Reader = std::optional<FileError> (*)(const QJsonValue&, Profile&);
    const std::pair<const QString*, Reader> readers[] = {
        {&kAddressKey, ReadAddress}, {&kOldAddressKey, ReadOldAddress}, {&kBaudKey, ReadBaud},
        {&kParityKey, ReadParity},   {&kStopBitsKey, ReadStopBits},     {&kOffsetsKey, ReadOffsets},
    };
    // Giving both address spellings is refused rather than letting one silently overwrite the
    // other.
    if (o.contains(kAddressKey) && o.contains(kOldAddressKey)) {
        error = Error(Problem::UnknownKey, kOldAddressKey, tr("与 address 不能同时给出 (station 是 address 的旧写法)"));
        return std::nullopt;
    }
    Profile p;
    // QJsonObject visits keys in sorted order, not file order, so when several keys are bad, the
    // one reported follows that sorted order.
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (it.key() == kFormatKey || it.key() == kVersionKey) continue;
        const auto reader =
            std::find_if(std::begin(readers), std::end(readers), [&](const auto& r) { return *r.first == it.key(); });
        // Any other key, even a misspelling of a known one, refuses the whole file rather than
        // being ignored.
        if (reader == std::end(readers)) {
            error = Error(Problem::UnknownKey, it.key(),
                          tr("未知的项 (第%1版的项: address, baud, parity, stop_bits, offsets)").arg(kVersion));
            return std::nullopt;
        }
        if (auto bad = reader->second(it.value(), p)) {
            error = *bad;
            return std::nullopt;
        }
    }
    // Settings the file leaves out stay empty in the profile.
    return p;
}

std::optional<Profile> ProfileFile::Load(const QString& path, FileError& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = Error(Problem::Unreadable, {}, tr("无法读取 %1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    // One byte past the bound tells a file too long from one just long enough,
    // and ends the read of a device or a pipe that would never end.
    const QByteArray json = file.read(kMostBytes + 1);
    // For example, with kMostBytes at 1048576, a 2 MB file yields 1048577 bytes here and is
    // refused. A file of exactly 1048576 bytes passes.
    if (json.size() > kMostBytes) {
        error = Error(Problem::Unreadable, {}, tr("%1 超过 %2 字节, 不是配置文件").arg(path).arg(kMostBytes));
        return std::nullopt;
    }
    // The read error is checked after the size test, so a partial read is never parsed.
    if (file.error() != QFileDevice::NoError) {
        error = Error(Problem::Unreadable, {}, tr("无法读取 %1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    return Parse(json, error);
}

QString ProfileFile::BaudText(std::uint32_t baud) { return QString::number(baud); }

QString ProfileFile::ParityText(std::uint8_t position) {
    // A position past the names table comes out as its number, so an impossible read-back value
    // can still be shown in a Difference.
    if (position >= kv27::kParityNames.size()) return QString::number(position);
    const std::string_view name = kv27::kParityNames[position];
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QString ProfileFile::StopBitsText(std::uint8_t position) {
    switch (position) {
        case kv27::kStopBits1Position: return QStringLiteral("1");
        case kv27::kStopBits1_5Position: return QStringLiteral("1.5");
        case kv27::kStopBits2Position: return QStringLiteral("2");
        // Unknown positions likewise show as their number.
        default: return QString::number(position);
    }
}

// Unlike Json, this always includes offsets: a list of four entries with null for unset channels.
std::vector<std::pair<QString, QJsonValue>> ProfileFile::JsonFields(const Profile& p) {
    std::vector<std::pair<QString, QJsonValue>> fields;
    if (p.station) fields.emplace_back(QStringLiteral("address"), *p.station);
    // JSON numbers are doubles, and every uint32_t value is exact as one.
    if (p.baud) fields.emplace_back(QStringLiteral("baud"), static_cast<double>(*p.baud));
    if (p.parity) fields.emplace_back(QStringLiteral("parity"), ParityText(*p.parity));
    if (p.stopBits) fields.emplace_back(QStringLiteral("stop_bits"), StopBitsText(*p.stopBits));
    QJsonArray offsets;
    // Tenths become degrees: 12 gives 1.2 and -3 gives -0.3.
    for (const auto& v : p.offsets) offsets.append(v ? QJsonValue(*v / 10.0) : QJsonValue());
    fields.emplace_back(QStringLiteral("offsets"), offsets);
    return fields;
}

QString ProfileFile::OffsetText(std::int16_t tenths) { return QString::fromStdString(kv27::TenthsText(tenths, true)); }

// Repeats the readers' checks for values a Profile can hold but Parse would refuse: an unusable
// address, rate or stop-bit position, or a parity past the names table. Offsets are not checked
// here.
std::optional<FileError> ProfileFile::Check(const Profile& p) {
    if (p.station)
        if (auto bad = CheckAddress(*p.station)) return bad;
    if (p.baud)
        if (auto bad = CheckBaud(*p.baud)) return bad;
    // Parity has no shared check function, so its range test is written out here, with the raw
    // number shown.
    if (p.parity && *p.parity >= kv27::kParityNames.size())
        return Error(Problem::OutOfRange, kParityKey, tr("%1 不是校验方式, 应为 NONE, ODD 或 EVEN").arg(*p.parity));
    if (p.stopBits)
        if (auto bad = CheckStopBits(*p.stopBits)) return bad;
    return std::nullopt;
}

// Builds the text by hand rather than through QJsonDocument, so keys come out one per line in a
// fixed order and offsets keep OffsetText's form.
QByteArray ProfileFile::Json(const Profile& p) {
    QStringList lines;
    lines << QStringLiteral("\"format\": \"%1\"").arg(QLatin1String(kFormatTag))
          << QStringLiteral("\"version\": %1").arg(kVersion);
    if (p.station) lines << QStringLiteral("\"%1\": %2").arg(kAddressKey).arg(*p.station);
    if (p.baud) lines << QStringLiteral("\"baud\": %1").arg(BaudText(*p.baud));
    if (p.parity) lines << QStringLiteral("\"parity\": \"%1\"").arg(ParityText(*p.parity));
    if (p.stopBits) lines << QStringLiteral("\"stop_bits\": \"%1\"").arg(StopBitsText(*p.stopBits));
    // The offsets line appears only if at least one channel is set, with null for the others.
    if (std::any_of(p.offsets.begin(), p.offsets.end(), [](const auto& o) { return o.has_value(); })) {
        QStringList values;
        for (const auto& o : p.offsets) values << (o ? OffsetText(*o) : QStringLiteral("null"));
        lines << QStringLiteral("\"offsets\": [%1]").arg(values.join(QStringLiteral(", ")));
    }
    // Uses a four-space indent and a trailing newline, encoded as UTF-8.
    return ("{\n    " + lines.join(QStringLiteral(",\n    ")) + "\n}\n").toUtf8();
}

bool ProfileFile::Save(const QString& path, const Profile& profile, FileError& error) {
    // Check runs first, so a file Load would refuse is never written.
    if (auto bad = Check(profile)) {
        error = *bad;
        return false;
    }
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit. If open, write
    // or commit fails, the target is left unchanged and one message gives QSaveFile's reason.
    if (!file.open(QIODevice::WriteOnly) || file.write(Json(profile)) < 0 || !file.commit()) {
        error = Error(Problem::Unwritable, {}, tr("无法写入 %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

}  // namespace profile
