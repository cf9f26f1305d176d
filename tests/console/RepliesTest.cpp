// Replies from the scripted line, through the poll, the 300 ms settle and the
// decode table into the window.
#include "TestConsole.h"
#include "console/ControlNames.h"
#include "FakeSerialLibrary.h"
#include "QtPrinters.h"
#include "MessageRecorder.h"
#include "console/ReplyDecoder.h"
#include "console/frmMain.h"
#include "platform/ManualTime.h"
#include "platform/Timer.h"
#include "serial/cComm.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace names = console::names;

namespace {

using console::FieldWrite;
using platform::ManualTime;

// Port number the fake library lists and every test in this fixture opens.
constexpr int kPort = 1;

// Builds a console window on a fake serial library under manual time, so the poll and settle
// timers run only when a test moves the clock, and MessageRecorder catches any message box.
class ReplyFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Manual time is switched on before the window exists, so its timers start on the manual
        // clock. Station 1 and baud position 5 (9600 by item data) are set before the port is
        // opened. A failed assertion here skips the test body.
        ManualTime::enable(0);
        lib.present = {kPort};
        w = std::make_unique<TestConsole>(&lib);
        ui().Text(names::Slaveaddr)->setText("1");
        ui().List(names::Combt)->setCurrentIndex(5);
        ui().Button(names::cmdOpenPort)->click();
        ASSERT_TRUE(w->Comm().PortOpen());
    }
    void TearDown() override {
        // The window goes first, while manual time is still on, so none of its timers ever reaches
        // real time.
        w.reset();
        ManualTime::disable();
    }
    const console::Controls& ui() { return w->Ui(); }
    // Presses a button, lets the module answer, and waits out poll and settle.
    void Exchange(const char* button, const char* reply) {
        ui().Button(button)->click();
        lib.Push(kPort, Hex(reply));
        // 1000 ms is enough for a read poll, the end of the burst and the 300 ms settle, which
        // together take about 500 ms in the timing test below.
        ManualTime::advance(1000);
    }
    QString Monitor() { return w->MonitorText(); }

    FakeSerialLibrary lib;
    MessageRecorder boxes;
    // Declared last, so even without TearDown the window would be destroyed before the library and
    // recorder it uses.
    std::unique_ptr<TestConsole> w;
};

TEST_F(ReplyFixture, TemperatureReplyFillsTheBoxAndTheMonitor) {
    // Command23 clears the monitor to one space, which is why the expected text below starts with
    // " ". 00 FA is 250 tenths, shown as "25".
    ui().Button(names::Command23)->click();
    Exchange(names::Command8, "01 03 02 00 FA 38 07");
    EXPECT_EQ(ui().Text(names::CH1)->text(), "25");
    EXPECT_EQ(Monitor(), " 发送: \n01 03 00 28 00 01 04 02\n接收: \n01 03 02 00 FA 38 07\n");
}

TEST_F(ReplyFixture, TheReplyIsDecodedThreeHundredMsAfterTheBurstEnds) {
    ui().Button(names::Command8)->click();
    lib.Push(kPort, Hex("01 03 02 00 FA 38 07"));
    // CH1 starts as a single space, so " " means nothing has been decoded yet.
    ManualTime::advance(50 + 150);  // read, then the burst ends
    EXPECT_EQ(ui().Text(names::CH1)->text(), " ");
    // At 299 ms into the settle the field is still blank; the 300th millisecond decodes it, which
    // pins the boundary exactly.
    ManualTime::advance(299);
    EXPECT_EQ(ui().Text(names::CH1)->text(), " ");
    ManualTime::advance(1);
    EXPECT_EQ(ui().Text(names::CH1)->text(), "25");
}

TEST_F(ReplyFixture, ErrorMarkReadsAsErrorForTemperaturesAndAsANumberForOffsets) {
    // F8 00 is -2048 tenths. TemperatureText shows that value as the error word, while an offset
    // field shows it as plain tenths.
    Exchange(names::Command8, "01 03 02 F8 00 FB 84");
    EXPECT_EQ(ui().Text(names::CH1)->text(), "错误");
    Exchange(names::Command2, "01 03 02 F8 00 FB 84");
    EXPECT_EQ(ui().Text(names::just1)->text(), "-204.8");
}

TEST_F(ReplyFixture, BadCrcChangesNothingAndLeavesNoMonitorLine) {
    // The press blanks CH1 to one space. The frame differs from the good one only in its last CRC
    // byte, so the blank staying proves the frame was dropped.
    ui().Text(names::CH1)->setText("x");
    Exchange(names::Command8, "01 03 02 00 FA 38 08");
    EXPECT_EQ(ui().Text(names::CH1)->text(), " ");
    EXPECT_FALSE(Monitor().contains("接收"));
}

TEST_F(ReplyFixture, ShortBurstsDisappearWithoutTrace) {
    // One- and two-byte bursts are shorter than any reply, so they get neither decoded nor echoed.
    Exchange(names::Command8, "01");
    Exchange(names::Command8, "01 03");
    EXPECT_FALSE(Monitor().contains("接收"));
}

TEST_F(ReplyFixture, ListRepliesSelectAndOutOfRangePositionsAreSkipped) {
    Exchange(names::Command7, "01 03 02 00 0B F9 83");  // baud position 11
    EXPECT_EQ(ui().List(names::bt)->currentText(), "115200");
    // Position 8 of the baud list is the rate the console cannot use, so the reply selects 9600
    // instead.
    Exchange(names::Command7, "01 03 02 00 08 B9 82");  // 43000 turns into 9600
    EXPECT_EQ(ui().List(names::bt)->currentText(), "9600");
    Exchange(names::Command65, "01 03 02 00 02 39 85");
    EXPECT_EQ(ui().List(names::usart_stop)->currentText(), "2.0");
    Exchange(names::Command55, "01 03 02 00 07 F9 86");  // parity 7: no such item
    // Index -1 shows that an out-of-range position leaves the list unselected rather than keeping
    // an old item.
    EXPECT_EQ(ui().List(names::usart_PS)->currentIndex(), -1);
    EXPECT_TRUE(Monitor().endsWith("接收: \n01 03 02 00 07 F9 86\n")) << "still echoed";
}

TEST_F(ReplyFixture, AReplyWhileNothingIsExpectedIsOnlyEchoed) {
    ui().List(names::usart_stop)->setCurrentIndex(0);
    // A write leaves CmdType 0, so the read-style reply pushed next matches no table row and the
    // stop list stays at "1.0".
    Exchange(names::Command64, "01 06 00 08 00 00 08 08");  // CmdType 0 after a write
    lib.Push(kPort, Hex("01 03 02 00 02 39 85"));
    ManualTime::advance(1000);
    EXPECT_EQ(ui().List(names::usart_stop)->currentText(), "1.0");
    EXPECT_TRUE(Monitor().endsWith("接收: \n01 03 02 00 02 39 85\n"));
}

TEST_F(ReplyFixture, ReadAllFillsFourBoxes) {
    // Byte count 08 carries four words. 00 FA is 250, giving 25. FF 38 is -200, giving -20. F8 00
    // is the error mark. 00 7B is 123, giving 12.3.
    Exchange(names::Command12, "01 03 08 00 FA FF 38 F8 00 00 7B 0B 51");
    EXPECT_EQ(ui().Text(names::CH1)->text(), "25");
    EXPECT_EQ(ui().Text(names::CH2)->text(), "-20");
    EXPECT_EQ(ui().Text(names::CH3)->text(), "错误");
    EXPECT_EQ(ui().Text(names::CH4)->text(), "12.3");
}

TEST_F(ReplyFixture, ExceptionRepliesFillNothingButAreEchoed) {
    // The function byte with its high bit set marks an exception reply. It is echoed but fills no
    // field.
    Exchange(names::Command8, "01 83 02 C0 F1");
    EXPECT_EQ(ui().Text(names::CH1)->text(), " ");
    EXPECT_TRUE(Monitor().endsWith("接收: \n01 83 02 C0 F1\n"));
    ui().Button(names::Command22)->click();
    // The press has already blanked the four offset boxes, so setting them to "1" here lets the
    // check below tell "unchanged" apart from "blanked again".
    for (const char* j : {names::just1, names::just2, names::just3, names::just4})
        ui().Text(j)->setText("1");  // as if not blanked
    lib.Push(kPort, Hex("01 83 02 C0 F1"));
    ManualTime::advance(1000);
    for (const char* j : {names::just1, names::just2, names::just3, names::just4})
        EXPECT_EQ(ui().Text(j)->text(), "1") << j;
}

TEST_F(ReplyFixture, ResetEchoWithTheGuardSaysSoOnce) {
    // The box is posted to the event loop rather than shown inside the reply handling, so it only
    // appears after processEvents.
    Exchange(names::Command25, "01 06 01 09 A5 5A A3 5F");
    EXPECT_TRUE(boxes.boxes.empty()) << "no box while the line hands the reply out";
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "复位成功");
    EXPECT_EQ(boxes.boxes[0].icon, platform::MsgIcon::None);
    EXPECT_EQ(boxes.boxes[0].title, "kv27-console");
    // A reply with function 86 and no guard word adds no second box.
    Exchange(names::Command25, "01 86 03 02 61");
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.boxes.size(), 1u) << "a refusal is not a success";
}

TEST_F(ReplyFixture, CmdTypeStaysAfterAReplySoALaterBurstDecodesTheSameWay) {
    // 12 34 is 4660 and FF FF is 65535, so this field is read unsigned. The unrequested second
    // burst still decodes because CmdType is kept after the first reply.
    Exchange(names::Command29, "01 03 02 12 34 B5 33");
    EXPECT_EQ(ui().Text(names::random_ID)->text(), "4660");
    lib.Push(kPort, Hex("01 03 02 FF FF B9 F4"));
    ManualTime::advance(1000);
    EXPECT_EQ(ui().Text(names::random_ID)->text(), "65535");
}

TEST_F(ReplyFixture, ABurstDuringTheSettleTimeRestartsIt) {
    ui().Button(names::Command20)->click();
    lib.Push(kPort, Hex("01 03 02"));
    // The second half of the frame arrives inside the running settle. The settle restarts from the
    // end of that burst, so 200 ms later nothing is decoded yet.
    ManualTime::advance(250);  // first burst ended, settle running
    lib.Push(kPort, Hex("00 05 78 47"));
    ManualTime::advance(200);
    EXPECT_EQ(ui().Text(names::fhGPRSaddr)->text(), " ");
    ManualTime::advance(1000);
    EXPECT_EQ(ui().Text(names::fhGPRSaddr)->text(), "5");
}

TEST_F(ReplyFixture, AReplyStillSettlingWhenTheNextButtonIsPressedIsDecodedByItsOwnKind) {
    ui().Button(names::Command23)->click();
    // Command23 clears the monitor first, so the exact two-exchange text below can be compared.
    ui().Button(names::Command8)->click();
    lib.Push(kPort, Hex("01 03 02 00 FA 38 07"));
    ManualTime::advance(250);  // the burst has ended; its 300 ms settle is running
    // This press comes while the temperature reply is still settling. Its request is queued, and
    // the pending reply keeps the CmdType it was asked with.
    ui().Button(names::Command2)->click();
    EXPECT_EQ(ui().Text(names::just1)->text(), " ");
    EXPECT_EQ(lib.Written(kPort).size(), 1u) << "the offset read waits for the temperature's reply";
    ManualTime::advance(250);  // the settle ends: the temperature is decoded, the offset read goes out
    EXPECT_EQ(ui().Text(names::CH1)->text(), "25");
    ASSERT_EQ(lib.Written(kPort).size(), 2u);
    lib.Push(kPort, Hex("01 03 02 FF FB B8 37"));
    ManualTime::advance(1000);
    // FF FB is -5 tenths, shown as "-0.5".
    EXPECT_EQ(ui().Text(names::just1)->text(), "-0.5");
    EXPECT_EQ(Monitor(),
              " 发送: \n01 03 00 28 00 01 04 02\n接收: \n01 03 02 00 FA 38 07\n"
              "发送: \n01 03 01 F4 00 01 C4 04\n接收: \n01 03 02 FF FB B8 37\n");
}

// A reply changes CH1 only if its station, function and byte count answer the read just sent.
// Station address 0 takes any station's answer. Every reply is echoed either way.
TEST_F(ReplyFixture, OnlyAReplyThatAnswersTheRequestChangesAField) {
    struct Case {
        const char* what;
        const char* address;
        const char* reply;
        const char* ch1;
    };
    const Case cases[] = {
        {"another function", "1", "01 04 02 00 FA 39 73", " "},
        {"another length", "1", "01 03 04 00 FA 00 FA 5A 41", " "},
        {"another station", "1", "02 03 02 00 FA 7C 07", " "},
        {"an exception", "1", "01 83 02 C0 F1", " "},
        {"a write's echo coming late", "1", "01 06 01 F4 00 0F 89 C0", " "},  // F4 00 would read -307.2
        {"its own answer", "1", "01 03 02 00 FA 38 07", "25"},
        {"broadcast answered by station 7", "0", "07 03 02 00 FA B0 07", "25"},
    };
    for (const Case& c : cases) {
        // Each press blanks CH1 again, so each case starts from " " whatever the previous case
        // wrote.
        ui().Text(names::Slaveaddr)->setText(c.address);
        Exchange(names::Command8, c.reply);
        EXPECT_EQ(ui().Text(names::CH1)->text(), c.ch1) << c.what;
        EXPECT_TRUE(Monitor().endsWith(QStringLiteral("接收: \n%1\n").arg(c.reply))) << c.what << ": still echoed";
    }
}

TEST_F(ReplyFixture, AnEchoingAdapterIsHeardThrough) {
    ui().Button(names::Command23)->click();
    // The sent frame comes back ahead of the reply. Those leading bytes are dropped, not decoded,
    // and not shown as received.
    Exchange(names::Command8, "01 03 00 28 00 01 04 02 01 03 02 00 FA 38 07");
    EXPECT_EQ(ui().Text(names::CH1)->text(), "25");
    EXPECT_EQ(Monitor(), " 发送: \n01 03 00 28 00 01 04 02\n接收: \n01 03 02 00 FA 38 07\n") << "the echo is no reply";

    // The echo alone answers no read.
    ui().Button(names::Command23)->click();
    // Only the echo of the request arrives, so CH2 stays blank and the monitor keeps only the send
    // line.
    Exchange(names::Command9, "01 03 00 29 00 01 55 C2");
    EXPECT_EQ(ui().Text(names::CH2)->text(), " ");
    EXPECT_EQ(Monitor(), " 发送: \n01 03 00 29 00 01 55 C2\n");

    // A write is answered by its own echo, so an echo and the module's echo
    // after it are one answer, shown once.
    ui().Text(names::just1)->setText("1.5");
    ui().Button(names::Command23)->click();
    // The same eight bytes twice: the adapter's echo and the module's answer are shown as one
    // receive line.
    Exchange(names::Command3, "01 06 01 F4 00 0F 89 C0 01 06 01 F4 00 0F 89 C0");
    EXPECT_EQ(Monitor(), " 发送: \n01 06 01 F4 00 0F 89 C0\n接收: \n01 06 01 F4 00 0F 89 C0\n");
}

// The decode table alone.
TEST(ReplyDecoder, Table) {
    struct Case {
        int cmdType;
        const char* reply;
        std::vector<FieldWrite> writes;
    };
    using K = FieldWrite::Kind;
    // Rows give the CmdType, the reply and the expected field writes; an empty list means no
    // write. The table decodes rows whose CRC bytes are 00 00, so the CRC must be checked before
    // DecodeReply is called.
    const Case cases[] = {
        {3, "01 03 02 FF 38 F8 66", {{K::Text, names::CH2, "-20"}}},
        {5, "01 03 02 00 05 00 00", {{K::Text, names::CH4, "0.5"}}},
        {34, "01 03 02 FF FB 00 00", {{K::Text, names::just4, "-0.5"}}},
        {9, "01 03 02 01 02 00 00", {{K::Text, names::fhGPRSaddr, "258"}}},
        {51, "01 03 02 00 02 00 00", {{K::Select, names::usart_PS, "", 2}}},
        {0, "01 03 02 00 02 00 00", {}},
        {77, "01 03 02 00 02 00 00", {}},
        {7, "01 06 01 09 A5 5B 00 00", {}},
        {6, "01 03 08 00 FA FF 38 F8 00 00", {}},  // one channel short: nothing
        {2, "01 03 02 00", {}},
        {2, "01 83 02 C0 F1", {}},
        {10, "01 03 02 00", {}},
    };
    // The same third argument is passed to every row. The row with A5 5B after the write yields
    // nothing.
    for (const Case& c : cases) EXPECT_EQ(console::DecodeReply(Hex(c.reply), c.cmdType, 0xA55A), c.writes) << c.reply;
}

TEST(ReplyDecoder, TenthsInShortestForm) {
    // 250 gives "25" because a trailing .0 is dropped. -1 keeps its sign as "-0.1". Both ends of
    // the int16 range are covered.
    const std::pair<int, const char*> cases[] = {
        {253, "25.3"},     {250, "25"},         {5, "0.5"}, {-5, "-0.5"}, {-2048, "-204.8"}, {0, "0"},
        {32767, "3276.7"}, {-32768, "-3276.8"}, {1, "0.1"}, {-1, "-0.1"}, {123, "12.3"}};
    for (auto [v, text] : cases) EXPECT_EQ(console::TenthsText(static_cast<std::int16_t>(v)), text) << v;
    // Only -2048 becomes the error word; one tenth above it is an ordinary value.
    EXPECT_EQ(console::TemperatureText(-2048), "错误");
    EXPECT_EQ(console::TemperatureText(-2047), "-204.7");
}

}  // namespace
