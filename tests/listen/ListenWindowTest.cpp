// The 总线监听 window on a scripted line under the manual clock: frames shown
// as they come with their words, the figures per station, the line held while
// listening (nothing written to it), the capture saved, the line given back.

#include "FakeSerialLibrary.h"
#include "LineAccess.h"
#include "MessageRecorder.h"
#include "line/Exchange.h"
#include "line/Lease.h"
#include "line/Line.h"
#include "listen/view/ListenWindow.h"
#include "platform/FileDialog.h"
#include "platform/ManualTime.h"
#include "protocol/Module1.h"
#include "stats/StatsWindow.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using platform::ManualTime;

constexpr int kPort = 1;
constexpr std::int32_t kBaud = 9600;
constexpr std::uint64_t kUsPerMs = 1000;

Bytes Frame(const std::string& text) {
    Bytes b = kv27::GetByteArrForHexString(text).value();
    kv27::AppendCRC(b);
    return b;
}

class ListenWindowTest : public ::testing::Test {
protected:
    ListenWindowTest() {
        ManualTime::enable(1000);
        line_ = std::make_unique<line::Line>(lib_);
        window_ = std::make_unique<listen::ListenWindow>(
            *line_, nullptr, [] { return static_cast<std::int64_t>(ManualTime::now() * kUsPerMs); });
    }
    ~ListenWindowTest() override {
        window_.reset();
        line_.reset();
        ManualTime::disable();
    }

    // A chunk as an adapter hands it on, read at the next millisecond.
    void Hear(const Bytes& bytes) {
        lib_.Push(kPort, bytes);
        ManualTime::advance(1);
    }

    FakeSerialLibrary lib_;
    std::unique_ptr<line::Line> line_;
    std::unique_ptr<listen::ListenWindow> window_;
    MessageRecorder boxes_;
};

TEST_F(ListenWindowTest, ShowsFramesAsTheyComeAndHoldsTheLine) {
    ASSERT_EQ(line_->Open(kPort, kBaud, 0, 0), 0);
    ASSERT_TRUE(window_->Start());
    EXPECT_TRUE(window_->Listening());
    EXPECT_TRUE(line_->Exchange().Held()) << "the window's sending buttons wait meanwhile";

    const Bytes request = Frame("01 03 00 28 00 04");
    const Bytes reply = Frame("01 03 08 00 FA FF 38 F8 00 00 7B");
    // The request, then the reply torn across two chunks 16 ms apart.
    Hear(request);
    ManualTime::advance(5);
    Hear(Bytes(reply.begin(), reply.begin() + 5));
    ManualTime::advance(15);
    Hear(Bytes(reply.begin() + 5, reply.end()));
    ASSERT_EQ(window_->Rows(), 2);
    using W = listen::ListenWindow;
    EXPECT_EQ(window_->Cell(0, W::kStation), QStringLiteral("1"));
    EXPECT_EQ(window_->Cell(0, W::kFunction), QStringLiteral("03"));
    EXPECT_EQ(window_->Cell(0, W::kDirection), QStringLiteral("请求"));
    EXPECT_EQ(window_->Cell(0, W::kStatus), QStringLiteral("正常"));
    EXPECT_EQ(window_->Cell(0, W::kWords), QStringLiteral("读 CH1-CH4 温度"));
    EXPECT_EQ(window_->Cell(0, W::kHex), QString::fromStdString(kv27::GetHEXString(request)));
    EXPECT_EQ(window_->Cell(1, W::kDirection), QStringLiteral("应答"));
    EXPECT_EQ(window_->Cell(1, W::kWords), QStringLiteral("读 CH1-CH4 温度: 25.0, -20.0, 错误, 12.3"));
    EXPECT_FALSE(window_->Cell(1, W::kTurnaround).isEmpty());
    // An exception and a request never answered.
    Hear(Frame("02 03 01 F4 00 04"));
    Hear(Frame("02 83 02"));
    Hear(Frame("03 03 00 01 00 01"));
    ManualTime::advance(2000);
    ASSERT_EQ(window_->Rows(), 5);
    EXPECT_EQ(window_->Cell(3, W::kStatus), QStringLiteral("异常: 非法数据地址"));
    EXPECT_EQ(window_->Cell(4, W::kStatus), QStringLiteral("无应答"));

    // The figures per station, in the statistics' own table.
    const_cast<stats::StatsWindow&>(window_->Stations()).Refresh();
    EXPECT_EQ(window_->Stations().Rows(), 4);  // three stations and the total
    EXPECT_EQ(window_->Stations().Cell(0, stats::StatsWindow::kAnswered), QStringLiteral("1"));

    EXPECT_TRUE(lib_.Written(kPort).empty()) << "a listener sends nothing";
    window_->Stop();
    EXPECT_FALSE(window_->Listening());
    EXPECT_FALSE(line_->Exchange().Held());
    EXPECT_FALSE(line::TestAccess::Port(*line_).PollingPaused());
}

TEST_F(ListenWindowTest, SavesTheCaptureAsPcap) {
    ASSERT_EQ(line_->Open(kPort, kBaud, 0, 0), 0);
    ASSERT_TRUE(window_->Start());
    const Bytes request = Frame("01 03 00 01 00 01");
    const Bytes reply = Frame("01 03 02 00 07");
    Hear(request);
    Hear(reply);
    ASSERT_EQ(window_->Captured(), 2u);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bus.pcap"));
    platform::SetSaveFileHook([&](const QString&, const QString&) { return path; });
    window_->SaveCapture();
    platform::SetSaveFileHook({});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The header, then per frame a 16-byte record header and the frame.
    EXPECT_EQ(file.size(), 24 + 16 + static_cast<qint64>(request.size()) + 16 + static_cast<qint64>(reply.size()));
    EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(ListenWindowTest, AClosedPortOrAHeldLineIsSaid) {
    EXPECT_FALSE(window_->Start());
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    ASSERT_EQ(line_->Open(kPort, kBaud, 0, 0), 0);
    auto other = line_->Borrow();
    ASSERT_TRUE(other);
    EXPECT_FALSE(window_->Start());
    EXPECT_EQ(boxes_.boxes.size(), 2u);
    other.reset();
    EXPECT_TRUE(window_->Start());
    // Closing the window gives the line back.
    window_->close();
    EXPECT_FALSE(line_->Exchange().Held());
}

TEST_F(ListenWindowTest, ALostDeviceEndsListening) {
    ASSERT_EQ(line_->Open(kPort, kBaud, 0, 0), 0);
    ASSERT_TRUE(window_->Start());
    lib_.gone.insert(kPort);
    ManualTime::advance(1);
    EXPECT_FALSE(window_->Listening());
    EXPECT_FALSE(line_->Exchange().Held());
}

}  // namespace
