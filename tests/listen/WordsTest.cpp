// Every register the module has, read and written, in the console's words;
// any other register by its number.

#include "listen/Framer.h"
#include "listen/Words.h"
#include "protocol/Module1.h"
#include "protocol/RegisterMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using listen::Direction;
using listen::Frame;
using listen::Status;
using listen::Words;

// EXPECT flags a mistyped case text but lets the test go on with an empty frame; the CRC is
// appended so the framer accepts the frame as good.
Bytes Hex(const std::string& text) {
    auto b = kv27::GetByteArrForHexString(text);
    EXPECT_TRUE(b) << text;
    Bytes out = b.value_or(Bytes{});
    kv27::AppendCRC(out);
    return out;
}

// The frames as the framer gives them: request, then its reply (if any).
std::vector<Frame> Pair(const std::string& request, const std::string& reply) {
    // Request and reply are fed as a single stream at time 0, so the framer must find the boundary
    // itself; Flush then releases the last frame, which would otherwise wait for more bytes.
    listen::Framer framer;
    std::vector<Frame> out;
    Bytes stream = Hex(request);
    if (!reply.empty()) {
        const Bytes r = Hex(reply);
        stream.insert(stream.end(), r.begin(), r.end());
    }
    framer.Feed(stream, 0, out);
    framer.Flush(out);
    return out;
}

// One row of the table: the request and optional reply as hex without CRC, and the words expected
// for each frame.
struct WordsCase {
    std::string request;  // frame text before the CRC
    std::string reply;    // empty: none
    std::string requestWords;
    std::string replyWords;
};

// Temperatures and offsets are signed tenths: 00 FA = 250 reads 25.0, FF 38 = -200 reads -20.0, 00
// 7B = 123 reads 12.3; F8 00 is shown as 错误. Codes are named, e.g. baud code 6 reads 19200, while
// an unknown code 12 is shown as "未知 (12)".
TEST(ListenWords, EveryRegisterOfTheModule) {
    // clang-format off
    const std::vector<WordsCase> cases = {
        {"01 03 00 28 00 04", "01 03 08 00 FA FF 38 F8 00 00 7B", "读 CH1-CH4 温度", "读 CH1-CH4 温度: 25.0, -20.0, 错误, 12.3"},
        {"01 03 00 28 00 01", "01 03 02 00 FA",                   "读 CH1 温度",     "读 CH1 温度: 25.0"},
        {"01 03 00 29 00 01", "01 03 02 F8 00",                   "读 CH2 温度",     "读 CH2 温度: 错误"},
        {"01 03 00 2A 00 01", "01 03 02 FF 38",                   "读 CH3 温度",     "读 CH3 温度: -20.0"},
        {"01 03 00 2B 00 01", "01 03 02 00 00",                   "读 CH4 温度",     "读 CH4 温度: 0.0"},
        {"01 03 00 29 00 02", "01 03 04 00 01 00 02",             "读 CH2-CH3 温度", "读 CH2-CH3 温度: 0.1, 0.2"},
        {"01 03 01 F4 00 04", "01 03 08 00 0A FF F6 00 00 00 7F", "读 CH1-CH4 偏移", "读 CH1-CH4 偏移: 1.0, -1.0, 0.0, 12.7"},
        {"01 03 01 F5 00 01", "01 03 02 FF F1",                   "读 CH2 偏移",     "读 CH2 偏移: -1.5"},
        {"01 03 00 01 00 01", "01 03 02 00 07",                   "读 站地址",       "站地址 7"},
        {"01 03 00 03 00 01", "01 03 02 00 06",                   "读 波特率",       "波特率 19200"},
        {"01 03 00 03 00 01", "01 03 02 00 0C",                   "读 波特率",       "波特率 未知 (12)"},
        {"01 03 00 08 00 01", "01 03 02 00 02",                   "读 停止位",       "停止位 2.0"},
        {"01 03 00 09 00 01", "01 03 02 00 01",                   "读 校验",         "校验 ODD"},
        {"01 03 00 21 00 01", "01 03 02 30 39",                   "读 ID",           "ID 12345"},
        {"01 06 01 F5 FF F1", "01 06 01 F5 FF F1",                "写 CH2 偏移: -1.5", "写 CH2 偏移: -1.5"},
        {"01 06 00 01 00 07", "01 06 00 01 00 07",                "写 站地址: 7",    "写 站地址: 7"},
        {"01 06 00 03 00 05", "01 06 00 03 00 05",                "写 波特率: 9600", "写 波特率: 9600"},
        {"01 06 00 08 00 00", "01 06 00 08 00 00",                "写 停止位: 1.0",  "写 停止位: 1.0"},
        {"01 06 00 09 00 02", "01 06 00 09 00 02",                "写 校验: EVEN",   "写 校验: EVEN"},
        {"01 06 00 25 55 AA", "01 06 00 25 55 AA",                "写 重启: 0x55AA", "写 重启: 0x55AA"},
        {"01 06 01 09 A5 5A", "01 06 01 09 A5 5A",                "写 复位通信参数: 0xA55A", "写 复位通信参数: 0xA55A"},
        {"01 10 01 F4 00 04 08 00 0A FF F6 00 00 00 7F", "01 10 01 F4 00 04",
         "写 CH1-CH4 偏移: 1.0, -1.0, 0.0, 12.7", "写 CH1-CH4 偏移"},
        // Other registers show their numbers.
        {"01 03 00 10 00 02", "01 03 04 00 01 FF FF",             "读 寄存器 16-17", "寄存器 16-17: 1, 65535"},
        {"01 06 00 10 12 34", "01 06 00 10 12 34",                "写 寄存器 16: 4660", "写 寄存器 16: 4660"},
        // The probe reads the settings between the registers it knows.
        {"00 03 00 00 00 05", "03 03 0A 00 00 00 03 00 00 00 06 00 00",
         "读 寄存器 0, 站地址, 寄存器 2, 波特率, 寄存器 4",
         "寄存器 0: 0; 站地址 3; 寄存器 2: 0; 波特率 19200; 寄存器 4: 0"},
        // A refusal names what was refused; the status says why.
        {"01 03 00 28 00 04", "01 83 02",                         "读 CH1-CH4 温度", "读 CH1-CH4 温度"},
    };
    // clang-format on
    for (const WordsCase& c : cases) {
        SCOPED_TRACE(c.request + " / " + c.reply);
        const std::vector<Frame> frames = Pair(c.request, c.reply);
        // Exactly two frames, the second a reply, proves the framer split the concatenated stream
        // at the request's end before any words are checked.
        ASSERT_EQ(frames.size(), 2u);
        ASSERT_EQ(frames[1].direction, Direction::Reply);
        // Words::Of gives a request its action and register names; a reply repeats these with the
        // values it carries.
        EXPECT_EQ(Words::Of(frames[0]).toStdString(), c.requestWords);
        EXPECT_EQ(Words::Of(frames[1]).toStdString(), c.replyWords);
    }
}

TEST(ListenWords, StatusesAndFramesWithoutWords) {
    // A request answered by an exception reply: the request is normal, and the reply's status
    // names exception code 02.
    const std::vector<Frame> answered = Pair("01 03 00 28 00 01", "01 83 02");
    EXPECT_EQ(Words::StatusText(answered[0]).toStdString(), "正常");
    EXPECT_EQ(Words::StatusText(answered[1]).toStdString(), "异常: 非法数据地址");
    EXPECT_EQ(Words::DirectionText(answered[0].direction).toStdString(), "请求");
    EXPECT_EQ(Words::DirectionText(answered[1].direction).toStdString(), "应答");

    // A request with no reply at all is still flushed as one frame, and its status records that no
    // answer came.
    const std::vector<Frame> alone = Pair("01 03 00 28 00 01", "");
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(Words::StatusText(alone[0]).toStdString(), "无应答");

    // Built by hand, not by the framer: a frame with a bad CRC gets no words, and its default
    // direction has no text.
    Frame noise;
    noise.bytes = {0xFF, 0x12, 0x00};
    noise.status = Status::BadCrc;
    EXPECT_EQ(Words::Of(noise).toStdString(), "");
    EXPECT_EQ(Words::StatusText(noise).toStdString(), "CRC错误");
    EXPECT_EQ(Words::DirectionText(noise.direction).toStdString(), "");

    // A reply whose request was not heard: its values alone.
    listen::Framer framer;
    std::vector<Frame> out;
    // A reply with no request before it: the framer cannot name the registers, so its status is
    // unknown and its values are plain unsigned numbers, 0x00FA = 250 and 0xFF38 = 65336.
    framer.Feed(Hex("01 03 04 00 FA FF 38"), 0, out);
    framer.Flush(out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(Words::StatusText(out[0]).toStdString(), "未知");
    EXPECT_EQ(Words::Of(out[0]).toStdString(), "数值: 250, 65336");

    // Exception names come from the module's own constants as well as from raw codes.
    EXPECT_EQ(Words::ExceptionName(kv27::kExIllegalFunction).toStdString(), "非法功能");
    EXPECT_EQ(Words::ExceptionName(kv27::kExIllegalValue).toStdString(), "非法数据值");
    // A gateway's own two are words too; any other code is said as its number.
    EXPECT_EQ(Words::ExceptionName(0x0A).toStdString(), "网关无通往总线的路径");
    EXPECT_EQ(Words::ExceptionName(0x0B).toStdString(), "网关的目标站无响应");
    // 0x0C has no name, so it is shown as its decimal number 12.
    EXPECT_EQ(Words::ExceptionName(0x0C).toStdString(), "异常码 12");
}

}  // namespace
