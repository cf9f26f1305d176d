// The 总线监听 window end to end: the real line library on the pseudo-terminal
// of kv27-sim playing another master, its bytes in 16 ms pieces as from a
// USB adapter. Every frame whole, paired, in the module's words.

#include "EventLoop.h"
#include "MessageRecorder.h"
#include "SimProcess.h"
#include "line/Exchange.h"
#include "line/Line.h"
#include "listen/view/ListenWindow.h"
#include "serial/PortMap.h"
#include "serial/QtSerialLibrary.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Only guards a hang: the frames come within a second.
constexpr int kWaitBoundMs = 20000;
constexpr int kFrames = 40;
constexpr int kPort = 1;

TEST(ListenWindowSim, HearsAnotherMasterInAdapterPieces) {
    SimProcess sim;
    ASSERT_TRUE(sim.Start(KV27_SIM_PATH, {"--master", "--address", "1,2", "--interval", "0", "--chunk-ms", "16"}));
    serial::QtSerialLibrary lib(serial::PortMap({{kPort, QString::fromStdString(sim.Device())}}, {}));
    line::Line line(lib);
    ASSERT_EQ(line.Open(kPort, 9600, 0, 0), 0);
    MessageRecorder boxes;
    listen::ListenWindow window(line);
    ASSERT_TRUE(window.Start());
    ASSERT_TRUE(WaitUntil([&] { return window.Rows() >= kFrames; }, kWaitBoundMs));
    EXPECT_TRUE(line.Exchange().Held());
    window.Stop();
    EXPECT_FALSE(line.Exchange().Held());

    using W = listen::ListenWindow;
    // Listening may begin in the middle of a frame; from the first request on, all are whole.
    int first = 0;
    while (first < window.Rows() && window.Cell(first, W::kDirection) != QStringLiteral("请求")) ++first;
    ASSERT_LT(first, 3);
    for (int r = first; r + 1 < window.Rows(); r += 2) {
        SCOPED_TRACE(window.Cell(r, W::kHex).toStdString());
        EXPECT_EQ(window.Cell(r, W::kDirection), QStringLiteral("请求"));
        EXPECT_EQ(window.Cell(r, W::kStatus), QStringLiteral("正常"));
        EXPECT_EQ(window.Cell(r, W::kWords), QStringLiteral("读 CH1-CH4 温度"));
        EXPECT_EQ(window.Cell(r + 1, W::kDirection), QStringLiteral("应答"));
        EXPECT_EQ(window.Cell(r + 1, W::kStatus), QStringLiteral("正常"));
        EXPECT_EQ(window.Cell(r + 1, W::kStation), window.Cell(r, W::kStation));
        EXPECT_TRUE(window.Cell(r + 1, W::kWords).startsWith(QStringLiteral("读 CH1-CH4 温度: ")));
    }
    EXPECT_TRUE(boxes.boxes.empty());
    sim.Signal(SIGTERM);
    const std::string played = sim.ReadLine(kWaitBoundMs);
    sim.Stop();
    EXPECT_NE(played.find("; heard 0 bytes"), std::string::npos) << played;
}

}  // namespace
