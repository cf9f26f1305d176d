#pragma once

#include "listen/Framer.h"
#include "listen/Listener.h"

#include <QWidget>

#include <cstdint>
#include <deque>

class QLabel;
class QPushButton;
class QTableWidget;

namespace line {
class Line;
}
namespace stats {
class StatsWindow;
}

namespace listen {

class LineTap;

// 总线监听: the frames another master and the modules exchange, shown as they
// come, the figures per station below them, and the capture saved as a pcap
// file. Listening holds the line, so the main window's sending buttons wait
// meanwhile; closing the window ends it.
class ListenWindow : public QWidget {
    Q_OBJECT
public:
    enum Column { kTime, kStation, kFunction, kDirection, kTurnaround, kStatus, kWords, kHex, kColumns };
    // The table keeps the newest rows; the capture many more, for the file.
    static constexpr int kMaxRows = 5000;
    static constexpr std::size_t kMaxCaptured = 1'000'000;

    // The line outlives the window. The clock is the listener's (tests give the manual one).
    explicit ListenWindow(line::Line& line, QWidget* parent = nullptr, Listener::Clock clock = {});
    ~ListenWindow() override;

    // Starts listening; false (with a message) when the port is closed or the line is held.
    bool Start();
    void Stop();
    bool Listening() const;
    // "保存捕获...": asks for a file and writes the capture to it.
    void SaveCapture();
    // Writes the capture; false with the reason.
    bool WriteCapture(const QString& path, QString& error) const;

    // For tests.
    QString Cell(int row, int column) const;
    int Rows() const;
    std::size_t Captured() const { return captured_.size(); }
    const stats::StatsWindow& Stations() const { return *stations_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct CapturedFrame {
        Frame frame;
        std::int64_t firstByteEpochUs;
    };

    void ConnectSignals();
    void OnHeard(const Frame& frame);
    void ShowState();

    line::Line& line_;
    Listener listener_;
    LineTap* tap_;
    QPushButton* startButton_;
    QPushButton* saveButton_;
    QLabel* state_;
    QTableWidget* table_;
    stats::StatsWindow* stations_;
    std::deque<CapturedFrame> captured_;
    bool dropped_ = false;  // the capture's oldest frames made way for newer ones
};

}  // namespace listen
