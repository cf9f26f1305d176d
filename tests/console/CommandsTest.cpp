// Every command button against the scripted line library: what goes on the
// wire, what the monitor shows, and what happens to bad input.
#include "TestConsole.h"
#include "console/ControlNames.h"
#include "FakeSerialLibrary.h"
#include "QtPrinters.h"
#include "MessageRecorder.h"
#include "PgServer.h"
#include "StationCases.h"
#include "console/Commands.h"
#include "console/frmMain.h"
#include "platform/ManualTime.h"
#include "platform/SettingsStore.h"
#include "protocol/RegisterMap.h"
#include "records/LocalStore.h"
#include "serial/cComm.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace names = console::names;

namespace {

// The only port the fake library presents; every check of what was written reads this port's list.
constexpr int kPort = 1;

// Every button test runs with the window's timing and with fast replies:
// what a button sends, and what it says, does not depend on how the line
// ends a reply.
class Buttons : public ::testing::TestWithParam<bool> {
protected:
    // The manual clock starts at 0, so a request runs out only when a test advances the clock; the
    // target address is 1, which is why the frames below begin with 01.
    void SetUp() override {
        platform::ManualTime::enable(0);
        lib.present = {kPort};
        w = std::make_unique<TestConsole>(&lib);
        w->Line().SetFastReplies(GetParam());
        ui().Text(names::Slaveaddr)->setText("1");
    }
    void TearDown() override {
        // The window is destroyed first, while the manual clock it was built with is still the one
        // in use.
        w.reset();
        platform::ManualTime::disable();
    }
    const console::Controls& ui() { return w->Ui(); }
    void Open() {
        ui().List(names::Combt)->setCurrentIndex(5);
        ui().Button(names::cmdOpenPort)->click();
        // An ASSERT inside this helper only returns from the helper, so a port that did not open
        // lets the test go on and fail at its own checks.
        ASSERT_TRUE(w->Comm().PortOpen());
    }
    void Click(const char* button) { ui().Button(button)->click(); }
    // Lets a request without an answer run out, so that the next one goes out
    // at once rather than waiting its turn.
    void RunOut() { platform::ManualTime::advance(2000); }
    // The last frame written to the port as spaced hex, or an empty string when nothing went out,
    // so back() is never called on an empty list.
    std::string LastWritten() { return lib.Written(kPort).empty() ? "" : HexOf(lib.Written(kPort).back()); }

    FakeSerialLibrary lib;
    MessageRecorder boxes;
    std::unique_ptr<TestConsole> w;
};

struct ButtonCase {
    const char* button;
    const char* frame;  // on the wire, CRC included
    // What the window's CmdType holds after the click; every write in the table leaves 0.
    int cmdType;
};

// Field values used: just1..4 = 1.5, -12.8, 12.7, 0; fhGPRSaddr = 5; bt = 9600,
// usart_stop = 2.0, usart_PS = ODD; the built-in guard values.
const ButtonCase kButtonCases[] = {
    {names::Command8, "01 03 00 28 00 01 04 02", 2},   {names::Command9, "01 03 00 29 00 01 55 C2", 3},
    {names::Command10, "01 03 00 2A 00 01 A5 C2", 4},  {names::Command11, "01 03 00 2B 00 01 F4 02", 5},
    {names::Command12, "01 03 00 28 00 04 C4 01", 6},  {names::Command29, "01 03 00 21 00 01 D4 00", 8},
    {names::Command20, "01 03 00 01 00 01 D5 CA", 9},  {names::Command7, "01 03 00 03 00 01 74 0A", 10},
    {names::Command2, "01 03 01 F4 00 01 C4 04", 31},  {names::Command14, "01 03 01 F5 00 01 95 C4", 32},
    {names::Command16, "01 03 01 F6 00 01 65 C4", 33}, {names::Command18, "01 03 01 F7 00 01 34 04", 34},
    {names::Command22, "01 03 01 F4 00 04 04 07", 35}, {names::Command65, "01 03 00 08 00 01 05 C8", 50},
    {names::Command55, "01 03 00 09 00 01 54 08", 51}, {names::Command21, "01 06 00 01 00 05 18 09", 0},
    {names::Command6, "01 06 00 03 00 05 B9 C9", 0},   {names::Command64, "01 06 00 08 00 02 89 C9", 0},
    {names::Command60, "01 06 00 09 00 01 98 08", 0},  {names::Command3, "01 06 01 F4 00 0F 89 C0", 0},
    {names::Command13, "01 06 01 F5 FF 80 D8 54", 0},  {names::Command15, "01 06 01 F6 00 7F 29 E4", 0},
    {names::Command17, "01 06 01 F7 00 00 39 C4", 0},
};

TEST_P(Buttons, EveryButtonSendsItsFrameAndEchoesIt) {
    Open();
    // The fields and lists are set again before each case, so every button meets the values listed
    // above the table whatever an earlier click did to them.
    for (const ButtonCase& c : kButtonCases) {
        ui().Text(names::just1)->setText("1.5");
        ui().Text(names::just2)->setText("-12.8");
        ui().Text(names::just3)->setText("12.7");
        ui().Text(names::just4)->setText("0");
        ui().Text(names::fhGPRSaddr)->setText("5");
        ui().List(names::bt)->setCurrentIndex(5);
        ui().List(names::usart_stop)->setCurrentIndex(2);
        ui().List(names::usart_PS)->setCurrentIndex(1);
        // Command23 is clicked before each button, and afterwards the monitor must hold this
        // click's frame and nothing else.
        ui().Button(names::Command23)->click();
        Click(c.button);
        EXPECT_EQ(LastWritten(), c.frame) << c.button;
        EXPECT_EQ(w->CmdType(), c.cmdType) << c.button;
        // No answer is pushed, so the request is run out before the monitor is read and before the
        // next click.
        RunOut();
        EXPECT_EQ(w->MonitorText(), QString(" 发送: \n%1\n").arg(c.frame)) << c.button;
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_P(Buttons, WriteAllOffsetsRestartAndResetUseTheirFrames) {
    Open();
    const char* values[] = {"1.0", "-1.0", "0", "12.7"};
    for (int i = 0; i < 4; ++i) ui().Text(QString("just%1").arg(i + 1))->setText(values[i]);
    // The frame carries all four offsets in tenths as signed 16-bit words: 1.0 is 10 (00 0A), -1.0
    // is -10 (FF F6), 0 is 00 00 and 12.7 is 127 (00 7F).
    Click(names::Command19);
    EXPECT_EQ(LastWritten(), "01 10 01 F4 00 04 08 00 0A FF F6 00 00 00 7F 31 CF");
    RunOut();
    Click(names::Command38);
    // In the spaced hex each byte takes three characters, so substr(0, 11) is the first four bytes
    // and substr(12, 5) the fifth and sixth; only those parts are checked.
    EXPECT_EQ(LastWritten().substr(0, 11), "01 06 00 25");
    EXPECT_EQ(LastWritten().substr(12, 5), "55 AA") << "built-in restart guard";
    RunOut();
    Click(names::Command25);
    EXPECT_EQ(LastWritten().substr(0, 17), "01 06 01 09 A5 5A");
    // Command25 leaves CmdType 7, though it is a write.
    EXPECT_EQ(w->CmdType(), 7);
}

TEST_P(Buttons, EveryWriteLeavesItsRecordAndAStoreThatCannotTakeItRefusesTheWrite) {
    Open();
    const char* values[] = {"1.0", "-1.0", "0", "12.7"};
    for (int i = 0; i < 4; ++i) ui().Text(QString("just%1").arg(i + 1))->setText(values[i]);
    Click(names::Command19);
    // The pushed answer echoes the first six bytes of the write, wrapped with RequestFrame; with
    // it the write's record comes out Ok.
    lib.Push(kPort, kv27::RequestFrame({0x01, 0x10, 0x01, 0xF4, 0x00, 0x04}));  // the module's answer
    RunOut();
    Click(names::Command38);  // nobody answers the restart
    RunOut();
    Click(names::Command8);  // a read leaves none
    RunOut();

    records::LocalStore file;
    QString why;
    ASSERT_TRUE(file.Open(records::LocalStore::DefaultPath(), why)) << why.toStdString();
    // The restart, clicked last, comes back first, so History lists records newest first.
    const auto found = file.History({}, why);
    ASSERT_TRUE(found) << why.toStdString();
    ASSERT_EQ(found->size(), 2u);
    const records::Record& restart = (*found)[0];
    EXPECT_EQ(restart.kind, records::Kind::Restart);
    EXPECT_EQ(restart.outcome, records::Status::Failed);
    EXPECT_EQ(restart.detail, "no answer");
    const records::Record& set = (*found)[1];
    EXPECT_EQ(set.kind, records::Kind::Set);
    EXPECT_EQ(set.outcome, records::Status::Ok);
    EXPECT_EQ(set.station, 1);
    EXPECT_EQ(set.operatorName, records::LoginName());
    // valuesAfter holds the offsets as the numbers entered, not as the tenths that went on the
    // wire.
    EXPECT_EQ(QJsonDocument(set.valuesAfter).toJson(QJsonDocument::Compact), R"({"offsets":[1,-1,0,12.7]})");

    // A file that cannot be made: the write does not go out, and says why.
    platform::SettingsStore::SaveSetting(QStringLiteral("kv27-console"), "Records", "File",
                                         records::LocalStore::DefaultPath() + QStringLiteral("/inside-a-file.sqlite"));
    // A new window is built after the setting changes, and is given its target address and an open
    // port again.
    w.reset();
    w = std::make_unique<TestConsole>(&lib);
    ui().Text(names::Slaveaddr)->setText("1");
    Open();
    const auto sent = lib.Written(kPort).size();
    Click(names::Command38);
    EXPECT_EQ(lib.Written(kPort).size(), sent);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("records.sqlite"))) << boxes.boxes[0].text.toStdString();
}

TEST_P(Buttons, TheWindowsRecordsReachThePlantDatabaseAtTheLatestWhenItCloses) {
    PgServer server;
    ASSERT_TRUE(server.Create()) << server.Problem().toStdString();
    platform::SettingsStore::SaveSetting(QStringLiteral("kv27-console"), "Records", "Database", server.Url());
    w.reset();
    w = std::make_unique<TestConsole>(&lib);
    ui().Text(names::Slaveaddr)->setText("7");
    Open();
    Click(names::Command38);
    RunOut();
    // Destroying the window is the latest point by which the record must reach the database, so
    // the query runs only after it.
    w.reset();
    // Station 7 comes from the target address set for this window.
    EXPECT_EQ(server.Sql(QStringLiteral("SELECT kind, station, outcome FROM records")), "restart|7|failed")
        << server.Problem().toStdString();
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_P(Buttons, GuardValuesComeFromTheSettingsWhenWellFormed) {
    Open();
    const QString app = QStringLiteral("kv27-console");
    // A well-formed hex guard replaces the built-in one; "0xZZ" is not hex, so the reset keeps its
    // built-in A5 5A.
    platform::SettingsStore::SaveSetting(app, "Module", "RestartGuard", "0x1234");
    platform::SettingsStore::SaveSetting(app, "Module", "ResetGuard", "0xZZ");
    Click(names::Command38);
    EXPECT_EQ(LastWritten().substr(0, 17), "01 06 00 25 12 34");
    RunOut();
    Click(names::Command25);
    EXPECT_EQ(LastWritten().substr(0, 17), "01 06 01 09 A5 5A") << "a malformed value falls back";
}

TEST_P(Buttons, TargetAddressAndRounding) {
    Open();
    // The request in full once, at station 0 (every module).
    ui().Text(names::Slaveaddr)->setText("0");
    Click(names::Command8);
    EXPECT_EQ(LastWritten(), "00 03 00 28 00 01 05 D3");
    RunOut();
    // The station rule's table, as the tool's tests walk it too.
    for (const stationcases::Case& c : stationcases::kCases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // For each text of the station table, boxes are cleared and the written count taken first,
        // so a refusal shows as exactly one new box and no new frame.
        const std::size_t before = lib.Written(kPort).size();
        boxes.boxes.clear();
        ui().Text(names::Slaveaddr)->setText(c.text);
        Click(names::Command8);
        if (c.window == stationcases::kRefused) {
            EXPECT_EQ(lib.Written(kPort).size(), before) << "nothing sent";
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_TRUE(boxes.boxes[0].text.contains("地址"));
        } else {
            // An accepted text must put c.window as the frame's first byte, followed by 03; HexOf
            // of these two bytes gives the five characters compared.
            EXPECT_EQ(LastWritten().substr(0, 5), HexOf(Bytes{static_cast<std::uint8_t>(c.window), 0x03}));
            EXPECT_TRUE(boxes.boxes.empty());
        }
        // Each request is run out so the next case's request goes out at once.
        RunOut();
    }
}

TEST_P(Buttons, BadInputSendsNothingAndChangesNothing) {
    Open();
    // Each case makes one field bad and names the button that reads it and a piece of the message
    // the box must carry.
    struct Case {
        const char* field;
        const char* text;
        const char* button;
        const char* messagePart;
    } cases[] = {
        {names::Slaveaddr, "abc", names::Command12, "地址"},
        {names::Slaveaddr, "", names::Command38, "地址"},
        {names::fhGPRSaddr, "65536", names::Command21, "1到247"},
        {names::fhGPRSaddr, " ", names::Command21, "站地址"},
        {names::fhGPRSaddr, "0", names::Command21, "1到247"},
        {names::fhGPRSaddr, "248", names::Command21, "1到247"},
        {names::fhGPRSaddr, "0.4", names::Command21, "1到247"},
        {names::fhGPRSaddr, "247.6", names::Command21, "1到247"},
        {names::fhGPRSaddr, "1,5", names::Command21, "站地址"},
        {names::just2, "3276.8", names::Command13, "通道2"},
        {names::just3, "x", names::Command15, "通道3"},
        {names::just4, "nan", names::Command19, "通道4"},
        {names::just1, "- 1", names::Command19, "通道1"},
    };
    for (const Case& c : cases) {
        // Every field is set valid first, so only the case's own field can cause the refusal; CH1
        // holds "7" so that any change to the displays by the refused click would show.
        ui().Text(names::Slaveaddr)->setText("1");
        for (const char* j : {names::just1, names::just2, names::just3, names::just4}) ui().Text(j)->setText("0");
        ui().Text(names::fhGPRSaddr)->setText("1");
        ui().Text(names::CH1)->setText("7");
        ui().Text(c.field)->setText(c.text);
        const int kindBefore = w->CmdType();
        boxes.boxes.clear();
        const size_t before = lib.Written(kPort).size();
        Click(c.button);
        EXPECT_EQ(lib.Written(kPort).size(), before) << c.field << "=" << c.text;
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.field << "=" << c.text;
        EXPECT_TRUE(boxes.boxes[0].text.contains(c.messagePart)) << boxes.boxes[0].text.toStdString();
        EXPECT_EQ(w->CmdType(), kindBefore);
        EXPECT_EQ(ui().Text(names::CH1)->text(), "7");
    }
}

TEST_P(Buttons, OffsetsRoundHalfToEven) {
    Open();
    // Offsets go out in tenths rounded half to even: "0.15" is 1.5 tenths, rounded to 2 (00 02);
    // "-0.05" is -0.5, rounded to 0 (00 00); "-3276.8" is -32768 (80 00).
    const std::pair<const char*, const char*> cases[] = {
        {"-0.05", "00 00"}, {"0.15", "00 02"}, {"1.5", "00 0F"},     {"-12.8", "FF 80"},
        {"12.7", "00 7F"},  {"100", "03 E8"},  {"-3276.8", "80 00"},
    };
    for (auto [text, value] : cases) {
        ui().Text(names::just1)->setText(text);
        Click(names::Command3);
        // The value is the fifth and sixth bytes of the single-offset write.
        EXPECT_EQ(LastWritten().substr(12, 5), value) << text;
        RunOut();
    }
}

TEST_P(Buttons, SelectionButtonsNeedASelection) {
    Open();
    // Command2 sets CmdType 31 first, so each selection button's refusal can be seen to leave it
    // unchanged.
    Click(names::Command2);  // a read of offset 1: CmdType 31
    RunOut();
    const size_t sent = lib.Written(kPort).size();
    for (const char* button : {names::Command6, names::Command64, names::Command60}) {
        boxes.boxes.clear();
        Click(button);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "请先选择\n");
        EXPECT_EQ(boxes.boxes[0].icon, platform::MsgIcon::None);
        EXPECT_EQ(w->CmdType(), 31) << button;
    }
    EXPECT_EQ(lib.Written(kPort).size(), sent);
}

TEST_P(Buttons, WithThePortClosedEveryButtonWarnsAndBlanksItsField) {
    // The port is never opened here; each entry's blank fields are set to "9" and its deselect
    // list to entry 1 first, so the warning's blanking to " " and deselecting to -1 can be seen.
    for (const console::ButtonSpec& entry : console::CommandButtons()) {
        for (const char* j : {names::just1, names::just2, names::just3, names::just4}) ui().Text(j)->setText("0");
        ui().Text(names::fhGPRSaddr)->setText("1");
        // The three module lists go back to entry 0 each time, so a list deselected by one entry
        // is selected again for the next.
        for (const char* l : {names::bt, names::usart_stop, names::usart_PS}) ui().List(l)->setCurrentIndex(0);
        for (const char* f : entry.blank)
            if (f) ui().Text(f)->setText("9");
        if (entry.deselect) ui().List(entry.deselect)->setCurrentIndex(1);
        boxes.boxes.clear();
        Click(entry.button);
        ASSERT_EQ(boxes.boxes.size(), 1u) << entry.button;
        EXPECT_EQ(boxes.boxes[0].text, "串口未打开!") << entry.button;
        EXPECT_EQ(boxes.boxes[0].icon, platform::MsgIcon::Information);
        for (const char* f : entry.blank)
            if (f) {
                EXPECT_EQ(ui().Text(f)->text(), " ") << entry.button;
            }
        if (entry.deselect) {
            EXPECT_EQ(ui().List(entry.deselect)->currentIndex(), -1) << entry.button;
        }
        // CmdType still takes the button's value although nothing goes out.
        EXPECT_EQ(w->CmdType(), entry.cmdType) << entry.button;
    }
    EXPECT_TRUE(lib.Written(kPort).empty());
}

TEST_P(Buttons, AFrameThatDidNotGoOutIsSaidSoAndThePortCloses) {
    Open();
    lib.refuseWrite = {kPort};
    ui().Button(names::Command23)->click();
    Click(names::Command8);
    EXPECT_EQ(w->MonitorText(), " 发送失败: \n01 03 00 28 00 01 04 02\n串口已断开: COM1\n");
    EXPECT_FALSE(w->Comm().PortOpen());
    EXPECT_TRUE(ui().Button(names::cmdOpenPort)->isEnabled());
    EXPECT_FALSE(ui().Button(names::cmdClosePort)->isEnabled());
    EXPECT_TRUE(ui().List(names::Combt)->isEnabled());
    // Once the device takes bytes again, it opens and works as before.
    lib.refuseWrite.clear();
    ui().Button(names::cmdOpenPort)->click();
    ASSERT_TRUE(w->Comm().PortOpen());
    Click(names::Command8);
    EXPECT_EQ(LastWritten(), "01 03 00 28 00 01 04 02");
}

TEST_P(Buttons, ClicksWhileARequestIsInFlightWaitTheirTurnInOrder) {
    Open();
    Click(names::Command8);
    Click(names::Command12);
    Click(names::Command29);
    // The three clicks come while the first request is unanswered, so only it is on the line and
    // the other two queue.
    ASSERT_EQ(lib.Written(kPort).size(), 1u) << "one request on the line at a time";
    // The answer's two data bytes, 00 FA, are 250, which the window shows in CH1 as 25.
    lib.Push(kPort, Hex("01 03 02 00 FA 38 07"));
    // Answered and decoded: the next goes out (after the settle time, or
    // at once with fast replies).
    for (int ms = 0; ms < 1000 && lib.Written(kPort).size() < 2; ++ms) platform::ManualTime::advance(1);
    ASSERT_EQ(lib.Written(kPort).size(), 2u);
    EXPECT_EQ(LastWritten(), "01 03 00 28 00 04 C4 01");
    EXPECT_EQ(ui().Text(names::CH1)->text(), "25");
    platform::ManualTime::advance(2000);  // no answer: it runs out, the third goes out
    ASSERT_EQ(lib.Written(kPort).size(), 3u);
    EXPECT_EQ(LastWritten(), "01 03 00 21 00 01 D4 00");
    // The third request, from Command29, leaves CmdType 8.
    EXPECT_EQ(w->CmdType(), 8);
}

TEST_P(Buttons, ResetZeroesTheOffsetBoxesAndSendsNothing) {
    Open();
    for (const char* j : {names::just1, names::just2, names::just3, names::just4}) ui().Text(j)->setText("3.3");
    Click(names::Command24);
    for (const char* j : {names::just1, names::just2, names::just3, names::just4}) EXPECT_EQ(ui().Text(j)->text(), "0");
    EXPECT_TRUE(lib.Written(kPort).empty());
}

TEST_P(Buttons, FortyThreeThousandTurnsIntoNinetySixHundred) {
    ui().List(names::bt)->setCurrentIndex(8);
    EXPECT_EQ(ui().List(names::bt)->currentText(), "9600");
}

TEST_P(Buttons, DecimalsParseOnlyInPlainForm) {
    // The parser takes surrounding spaces, a leading sign and a point at either end; it returns
    // nullopt for empty or blank text, a comma, an exponent, inf, hex, a doubled sign and trailing
    // letters.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"12.7", 12.7},        {"-0.05", -0.05},
        {" 3 ", 3.0},          {"+4", 4.0},
        {".5", 0.5},           {"5.", 5.0},
        {"", std::nullopt},    {" ", std::nullopt},
        {"1,5", std::nullopt}, {"1e3", std::nullopt},
        {"inf", std::nullopt}, {"0x10", std::nullopt},
        {"--1", std::nullopt}, {"3abc", std::nullopt},
    };
    for (auto [text, expected] : cases) EXPECT_EQ(console::ParseDecimal(text), expected) << text;
}

// Each Buttons test runs twice, named SettleTime for false and FastReplies for true.
INSTANTIATE_TEST_SUITE_P(Timing, Buttons, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "FastReplies" : "SettleTime";
                         });

}  // namespace
