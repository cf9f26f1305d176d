// Reply decoding for every kind of expected reply. The first input byte picks
// the CmdType, the rest is the reply. Beyond "no crash": a field may only show
// a value the reply carries at that field's positions, and a reply too short
// or flagged as an exception shows nothing.

#include "Check.h"
#include "RegisterMap.h"
#include "console/ReplyDecoder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace console;

namespace {

// Every code the window uses, and a few neighbours that must decode to nothing.
constexpr std::array<int, 24> kCmdTypes = {-1, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                           11, 30, 31, 32, 33, 34, 35, 36, 49, 50, 51, 52};

// The layout of reply a command code expects; Nothing is for the codes whose replies must decode
// to no writes at all.
enum class Shape { Nothing, OneTemperature, FourTemperatures, Reset, Unsigned, Select, OneOffset, FourOffsets };

struct Expect {
    Shape shape;
    // For the four-value shapes, the channel number 1 to 4 is appended to this name.
    const char* field;  // the field, or the first of four
};

// Codes 2 to 5 read one channel's temperature and 31 to 34 one channel's offset, 6 and 35 read all
// four, and 7 expects the reset echo. The codes in kCmdTypes that no case names, namely -1, 0, 1,
// 11, 30, 36, 49 and 52, fall to Nothing.
Expect ExpectFor(int cmdType) {
    switch (cmdType) {
        case 2: return {Shape::OneTemperature, "CH1"};
        case 3: return {Shape::OneTemperature, "CH2"};
        case 4: return {Shape::OneTemperature, "CH3"};
        case 5: return {Shape::OneTemperature, "CH4"};
        case 6: return {Shape::FourTemperatures, "CH"};
        case 7: return {Shape::Reset, ""};
        case 8: return {Shape::Unsigned, "random_ID"};
        case 9: return {Shape::Unsigned, "fhGPRSaddr"};
        case 10: return {Shape::Select, "bt"};
        case 31: return {Shape::OneOffset, "just1"};
        case 32: return {Shape::OneOffset, "just2"};
        case 33: return {Shape::OneOffset, "just3"};
        case 34: return {Shape::OneOffset, "just4"};
        case 35: return {Shape::FourOffsets, "just"};
        case 50: return {Shape::Select, "usart_stop"};
        case 51: return {Shape::Select, "usart_PS"};
        default: return {Shape::Nothing, ""};
    }
}

// The shortest text that reads back as exactly v / 10 in single precision.
void CheckTenths(const std::string& text, std::int16_t v) {
    KV27_CHECK(!text.empty() && text.size() < 16);
    // The text must parse in single precision to exactly v / 10, so that, for example, v = -123
    // must read back as -12.3f.
    KV27_CHECK(std::strtof(text.c_str(), nullptr) == static_cast<float>(v) / 10.0f);
    // With a decimal point, no trailing zero or bare point is allowed: "12.30" and "12." fail,
    // while "12" and "12.3" pass.
    if (text.find('.') != std::string::npos) KV27_CHECK(text.back() != '0' && text.back() != '.');
}

void CheckText(const FieldWrite& w, const std::string& field, std::int16_t v, bool temperature) {
    KV27_CHECK(w.kind == FieldWrite::Kind::Text);
    KV27_CHECK(w.field == field);
    // Only temperatures show the fixed error text for an error mark; an offset that carries the
    // same value must still show as tenths.
    if (temperature && kv27::IsTemperatureError(v)) {
        KV27_CHECK(w.text == "错误");
    } else {
        CheckTenths(w.text, v);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int cmdType = kCmdTypes[data[0] % kCmdTypes.size()];
    const std::span<const std::uint8_t> r(data + 1, size - 1);
    const std::vector<FieldWrite> writes = DecodeReply(r, cmdType, kv27::kDefaultResetGuard);
    // The reply is decoded twice with the same guard, and both lists of writes must match.
    KV27_CHECK(writes == DecodeReply(r, cmdType, kv27::kDefaultResetGuard));  // a function of its input

    // The exception flag sits in byte 1, so a reply of fewer than two bytes is never treated as an
    // exception.
    const bool exception = r.size() > 1 && (r[1] & kv27::kExceptionFlag) != 0;
    const Expect e = ExpectFor(cmdType);
    // A signed value whose high byte is at hi and low byte at hi + 1.
    auto signedAt = [&](std::size_t hi) { return kv27::ByteToInteger(r[hi], r[hi + 1]); };

    std::size_t need = 0;  // bytes the kind reads; a shorter reply shows nothing
    switch (e.shape) {
        // The largest size_t, so every reply counts as too short and must produce no writes.
        case Shape::Nothing: need = static_cast<std::size_t>(-1); break;
        case Shape::OneTemperature:
        case Shape::OneOffset:
        case Shape::Unsigned:
        case Shape::Select: need = kv27::kSingleValueLow + 1; break;
        case Shape::FourTemperatures:
        // The four-value shapes read through channel 4's low byte, which lies one past its high
        // byte.
        case Shape::FourOffsets: need = kv27::ChannelValueHigh(kv27::kChannelCount) + 2; break;
        case Shape::Reset: need = kv27::kEchoValueLow + 1; break;
    }
    if (exception || r.size() < need) {
        KV27_CHECK(writes.empty());
        return 0;
    }

    switch (e.shape) {
        case Shape::Nothing: break;
        case Shape::OneTemperature:
        case Shape::OneOffset:
            KV27_CHECK(writes.size() == 1);
            CheckText(writes[0], e.field, signedAt(kv27::kSingleValueHigh), e.shape == Shape::OneTemperature);
            break;
        case Shape::FourTemperatures:
        case Shape::FourOffsets:
            KV27_CHECK(writes.size() == kv27::kChannelCount);
            for (int ch = 1; ch <= kv27::kChannelCount; ++ch) {
                // The names are built as e.field plus the channel, "CH" + "3" giving "CH3", and
                // each reads its value from that channel's own high and low bytes.
                CheckText(writes[ch - 1], e.field + std::to_string(ch), signedAt(kv27::ChannelValueHigh(ch)),
                          e.shape == Shape::FourTemperatures);
            }
            break;
        case Shape::Reset:
            // The success message appears only when the echoed unsigned value equals the guard
            // passed to DecodeReply; any other echo must produce no writes.
            if (kv27::ToUnsigned16(r[kv27::kEchoValueHigh], r[kv27::kEchoValueLow]) == kv27::kDefaultResetGuard) {
                KV27_CHECK(writes.size() == 1 && writes[0].kind == FieldWrite::Kind::Message);
                KV27_CHECK(writes[0].text == "复位成功");
            } else {
                KV27_CHECK(writes.empty());
            }
            break;
        case Shape::Unsigned:
            KV27_CHECK(writes.size() == 1 && writes[0].kind == FieldWrite::Kind::Text && writes[0].field == e.field);
            // The decimal of the unsigned 16-bit value, so the bytes 0xFF 0xFE must show as
            // "65534" and not as a negative number.
            KV27_CHECK(writes[0].text ==
                       std::to_string(kv27::ToUnsigned16(r[kv27::kSingleValueHigh], r[kv27::kSingleValueLow])));
            break;
        case Shape::Select:
            KV27_CHECK(writes.size() == 1 && writes[0].kind == FieldWrite::Kind::Select && writes[0].field == e.field);
            // The position comes from the low byte alone; the high byte plays no part in it.
            KV27_CHECK(writes[0].position == r[kv27::kSingleValueLow]);
            break;
    }
    if (e.shape == Shape::Nothing) KV27_CHECK(writes.empty());
    return 0;
}
