/*
 * Turns a framed Modbus exchange into the window's text for it. Of chooses by direction and
 * status: a request is read by RequestWords, and a reply is read through its request's first
 * register and count. A reply whose request went unheard shows only its bare values. Pieces walks
 * a register range, naming each register through Describe and grouping runs of channels or
 * unlisted registers, and ValueText renders each value by its kind. ReadWords, WriteWords and
 * Labels join the pieces into one line.
 */
#include "Words.h"

#include "protocol/Mbap.h"
#include "protocol/RegisterMap.h"

#include <QStringList>

#include <vector>

namespace listen {
namespace {

// How a register's value is shown. Other is any register that Describe finds neither among the
// channels nor in kSettings.
enum class Kind { Temperature, Offset, Unsigned, Baud, StopBits, Parity, Guard, Other };

struct Register {
    Kind kind = Kind::Other;
    int channel = 0;             // temperatures and offsets
    const char* name = nullptr;  // the window's name for a setting
};

// clang-format off
struct Setting {
    std::uint16_t reg;
    Kind kind;
    const char* name;
};
// The settings the window names. QT_TRANSLATE_NOOP only marks the names for translation; Pieces
// translates them when it builds a label.
constexpr Setting kSettings[] = {
    {kv27::reg::kStationAddress, Kind::Unsigned, QT_TRANSLATE_NOOP("listen::Words", "站地址")},
    {kv27::reg::kBaudRate,       Kind::Baud,     QT_TRANSLATE_NOOP("listen::Words", "波特率")},
    {kv27::reg::kStopBits,       Kind::StopBits, QT_TRANSLATE_NOOP("listen::Words", "停止位")},
    {kv27::reg::kParity,         Kind::Parity,   QT_TRANSLATE_NOOP("listen::Words", "校验")},
    {kv27::reg::kId,             Kind::Unsigned, QT_TRANSLATE_NOOP("listen::Words", "ID")},
    {kv27::reg::kRestart,        Kind::Guard,    QT_TRANSLATE_NOOP("listen::Words", "重启")},
    {kv27::reg::kResetComm,      Kind::Guard,    QT_TRANSLATE_NOOP("listen::Words", "复位通信参数")},
};
// clang-format on

constexpr std::size_t kReadValuesAt = 3;   // station, function, byte count
// Offsets count bytes from the frame's first byte. For example, a write of several registers has
// 1+1+2+2+1 = 7 bytes before its first value.
constexpr std::size_t kWriteValuesAt = 7;  // station, function, first, count, byte count
constexpr std::size_t kRegisterAt = 2;     // first register of a request, register of a write
constexpr std::size_t kCountAt = 4;        // registers of a read or a write of several
constexpr std::size_t kSingleValueAt = 4;  // value of a write of one register
// Guard values show as four upper-case hex digits: raw 0x5a gives 0x005A.
constexpr int kGuardDigits = 4;
QString Tenths(std::int16_t v) { return QString::fromStdString(kv27::TenthsText(v)); }

// Channels are tried first, then the settings. A register found in neither gives the default
// Register: kind Other, channel 0, no name.
Register Describe(std::uint16_t reg) {
    for (int ch = 1; ch <= kv27::kChannelCount; ++ch) {
        if (kv27::TemperatureRegister(ch) == reg) return {Kind::Temperature, ch, nullptr};
        if (kv27::OffsetRegister(ch) == reg) return {Kind::Offset, ch, nullptr};
    }
    for (const Setting& s : kSettings)
        if (s.reg == reg) return {s.kind, 0, s.name};
    return {};
}

// The raw value indexes the name table. A value past the table's end is shown as unknown with its
// number, so it still shows.
template <std::size_t N>
QString NameAt(const std::array<std::string_view, N>& names, std::uint16_t position) {
    if (position < names.size()) return QString::fromLatin1(names[position].data(), names[position].size());
    return Words::tr("未知 (%1)").arg(position);
}

QString ValueText(const Register& r, std::uint16_t raw) {
    // Cast to signed first, so raw 0xFFEC reads as -20 before Tenths formats it.
    const auto v = static_cast<std::int16_t>(raw);
    switch (r.kind) {
        case Kind::Temperature: return kv27::IsTemperatureError(v) ? Words::tr("错误") : Tenths(v);
        case Kind::Offset: return Tenths(v);
        case Kind::Baud:
            // The baud register holds an index into kBaudRates, not a rate.
            return raw < kv27::kBaudRates.size() ? QString::number(kv27::kBaudRates[raw])
                                                 : Words::tr("未知 (%1)").arg(raw);
        case Kind::StopBits: return NameAt(kv27::kStopBitsNames, raw);
        case Kind::Parity: return NameAt(kv27::kParityNames, raw);
        case Kind::Guard:
            return QStringLiteral("0x%1").arg(QString::number(raw, 16).toUpper(), kGuardDigits, QLatin1Char('0'));
        case Kind::Unsigned:
        case Kind::Other: return QString::number(raw);
    }
    return QString::number(raw);
}

// Registers side by side as the window groups them: the channels of one
// quantity together, each setting by its name, any other by its number.
struct Piece {
    QString label;
    Kind kind = Kind::Other;
    QStringList values;
};

// Each loop turn takes one piece from i up to end. A piece is a run of same-kind channel
// registers, a single named setting, or a run of unlisted registers. Reaching count ends the walk,
// and first + i wraps within 16 bits.
std::vector<Piece> Pieces(std::uint16_t first, std::size_t count, const std::vector<std::uint16_t>& values) {
    std::vector<Piece> pieces;
    std::size_t i = 0;
    while (i < count) {
        const auto reg = static_cast<std::uint16_t>(first + i);
        const Register r = Describe(reg);
        Piece piece;
        piece.kind = r.kind;
        std::size_t end = i + 1;
        if (r.kind == Kind::Temperature || r.kind == Kind::Offset) {
            while (end < count && Describe(static_cast<std::uint16_t>(first + end)).kind == r.kind) ++end;
            // The last channel is counted from the run's length: a run of four temperatures
            // starting at CH1 is labelled CH1-CH4.
            const int last = r.channel + static_cast<int>(end - i) - 1;
            const QString channels = last == r.channel ? QStringLiteral("CH%1").arg(r.channel)
                                                       : QStringLiteral("CH%1-CH%2").arg(r.channel).arg(last);
            piece.label =
                r.kind == Kind::Temperature ? Words::tr("%1 温度").arg(channels) : Words::tr("%1 偏移").arg(channels);
        } else if (r.name) {
            piece.label = Words::tr(r.name);
        } else {
            // A run of registers the module does not have reads as one range.
            while (end < count && Describe(static_cast<std::uint16_t>(first + end)).kind == Kind::Other) ++end;
            const auto last = static_cast<std::uint16_t>(first + end - 1);
            piece.label = last == reg ? Words::tr("寄存器 %1").arg(reg) : Words::tr("寄存器 %1-%2").arg(reg).arg(last);
        }
        // There may be fewer values than registers, for example none for a read request, or a
        // short frame. Only the values present are rendered, so such a piece has a label and few
        // or no values.
        for (std::size_t k = i; k < end && k < values.size(); ++k)
            piece.values << ValueText(Describe(static_cast<std::uint16_t>(first + k)), values[k]);
        pieces.push_back(piece);
        i = end;
    }
    return pieces;
}

// Stops at the first value the frame is too short for, so the result can hold fewer than count
// values.
std::vector<std::uint16_t> ValuesAt(const Bytes& frame, std::size_t at, std::size_t count) {
    std::vector<std::uint16_t> values;
    for (std::size_t k = 0; k < count; ++k) {
        const auto v = kv27::UnsignedAt(frame, at + 2 * k);
        if (!v) break;
        values.push_back(*v);
    }
    return values;
}

QString Labels(const std::vector<Piece>& pieces) {
    QStringList labels;
    for (const Piece& p : pieces) labels << p.label;
    return labels.join(QStringLiteral(", "));
}

QString ReadWords(const std::vector<Piece>& pieces) {
    QStringList parts;
    for (const Piece& p : pieces) {
        const QString values = p.values.join(QStringLiteral(", "));
        switch (p.kind) {
            case Kind::Temperature:
            case Kind::Offset: parts << Words::tr("读 %1: %2").arg(p.label, values); break;
            case Kind::Other: parts << QStringLiteral("%1: %2").arg(p.label, values); break;
            default: parts << QStringLiteral("%1 %2").arg(p.label, values); break;
        }
    }
    return parts.join(QStringLiteral("; "));
}

QString WriteWords(const std::vector<Piece>& pieces) {
    QStringList parts;
    for (const Piece& p : pieces) parts << Words::tr("写 %1: %2").arg(p.label, p.values.join(QStringLiteral(", ")));
    return parts.join(QStringLiteral("; "));
}

// A field past the frame's end reads as 0.
std::uint16_t U16At(const Bytes& b, std::size_t at) { return kv27::UnsignedAt(b, at).value_or(0); }

// What a request asks for, and with a write the values it writes.
QString RequestWords(const Bytes& request) {
    // At least six bytes are needed: station, function, register, and count or value. A shorter
    // frame gives empty text.
    if (request.size() < kSingleValueAt + 2) return {};
    const std::uint16_t first = U16At(request, kRegisterAt);
    switch (request[1]) {
        // A read request names its registers and carries no values.
        case kv27::kFnReadHolding: return Words::tr("读 %1").arg(Labels(Pieces(first, U16At(request, kCountAt), {})));
        case kv27::kFnWriteSingle: return WriteWords(Pieces(first, 1, {U16At(request, kSingleValueAt)}));
        case kv27::kFnWriteMultiple: {
            const std::uint16_t count = U16At(request, kCountAt);
            return WriteWords(Pieces(first, count, ValuesAt(request, kWriteValuesAt, count)));
        }
        default: return {};
    }
}

}  // namespace

QString Words::Of(const Frame& frame) {
    // Nothing is said for a frame under two bytes or with a bad CRC.
    if (frame.bytes.size() < 2 || frame.status == Status::BadCrc) return {};
    if (frame.direction == Direction::Request) return RequestWords(frame.bytes);
    if (frame.direction != Direction::Reply) return {};
    // An exception says what was refused; the status says why.
    if (frame.status == Status::Exception) return RequestWords(frame.request);
    // Without its request, the reply's registers are unknown.
    if (frame.request.empty()) {
        // A reply to a request not heard: its values, without their registers.
        if (frame.Function() != kv27::kFnReadHolding || frame.bytes.size() <= kReadValuesAt) return {};
        QStringList values;
        for (const std::uint16_t v : ValuesAt(frame.bytes, kReadValuesAt, frame.bytes[2] / 2))
            values << QString::number(v);
        return tr("数值: %1").arg(values.join(QStringLiteral(", ")));
    }
    // The registers come from the request; the reply carries only values or an echo.
    const std::uint16_t first = U16At(frame.request, kRegisterAt);
    switch (frame.Function()) {
        case kv27::kFnReadHolding: {
            const std::uint16_t count = U16At(frame.request, kCountAt);
            // The count is the request's, and the values are read from the reply. A short reply
            // simply gives fewer values.
            return ReadWords(Pieces(first, count, ValuesAt(frame.bytes, kReadValuesAt, count)));
        }
        // The module echoes the write of one register.
        case kv27::kFnWriteSingle: return RequestWords(frame.bytes);
        // The reply to a write of several registers echoes the count, so the count is taken from
        // the reply itself.
        case kv27::kFnWriteMultiple: return tr("写 %1").arg(Labels(Pieces(first, U16At(frame.bytes, kCountAt), {})));
        default: return {};
    }
}

// Any code other than these five shows its number.
QString Words::ExceptionName(std::uint8_t code) {
    switch (code) {
        case kv27::kExIllegalFunction: return tr("非法功能");
        case kv27::kExIllegalAddress: return tr("非法数据地址");
        case kv27::kExIllegalValue: return tr("非法数据值");
        case kv27::kGatewayPathUnavailable: return tr("网关无通往总线的路径");
        case kv27::kGatewayTargetNoResponse: return tr("网关的目标站无响应");
        default: return tr("异常码 %1").arg(code);
    }
}

// For an exception, the code is taken from the frame and named by ExceptionName.
QString Words::StatusText(const Frame& frame) {
    switch (frame.status) {
        case Status::Good: return tr("正常");
        case Status::BadCrc: return tr("CRC错误");
        case Status::Unanswered: return tr("无应答");
        case Status::Exception: return tr("异常: %1").arg(ExceptionName(frame.ExceptionCode()));
        case Status::Unknown: return tr("未知");
    }
    return {};
}

QString Words::DirectionText(Direction direction) {
    switch (direction) {
        case Direction::Request: return tr("请求");
        case Direction::Reply: return tr("应答");
        case Direction::Unknown: return {};
    }
    return {};
}

}  // namespace listen
