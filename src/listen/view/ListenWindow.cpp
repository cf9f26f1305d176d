/*
 * Builds the listening window and carries each heard frame into its table and its capture. The
 * LineTap starts and stops the listener on the line. Each Heard frame is stamped with wall-clock
 * time and appended to the capture deque, which is capped at kMaxCaptured with the oldest frame
 * dropped. It is also shown as a table row, capped at kMaxRows. The station statistics view reads
 * the listener's tally directly, and the save button writes the whole capture through PcapWriter.
 */
#include "ListenWindow.h"

#include "line/Line.h"
#include "listen/LineTap.h"
#include "listen/PcapWriter.h"
#include "listen/Words.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "protocol/Module1.h"
#include "stats/StatsWindow.h"
#include "platform/WholeTable.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace listen {
namespace {

constexpr std::int64_t kUsPerMs = 1000;
constexpr double kUsPerMsFraction = 1000.0;
constexpr int kInitialWidth = 900;
constexpr int kInitialHeight = 560;
constexpr int kFramesShown = 10;
constexpr int kStationsShown = 3;

}  // namespace

// Members are built in declaration order. listener_ comes before tap_, so the tap is given a
// listener that already exists. The statistics view takes the tally by reference and resets it
// through the listener.
ListenWindow::ListenWindow(line::Line& line, QWidget* parent, Listener::Clock clock)
    : QWidget(parent, Qt::Window),
      line_(line),
      listener_(std::move(clock)),
      tap_(new LineTap(line, listener_, this)),
      startButton_(new QPushButton(this)),
      saveButton_(new QPushButton(tr("保存捕获..."), this)),
      state_(new QLabel(this)),
      table_(new QTableWidget(0, kColumns, this)),
      stations_(new stats::StatsWindow(
          listener_.Tally().Stats(), [this] { listener_.ResetTally(); }, this)) {
    setWindowTitle(tr("总线监听"));
    startButton_->setObjectName(QStringLiteral("listenStart"));
    saveButton_->setObjectName(QStringLiteral("listenSave"));
    table_->setObjectName(QStringLiteral("listenFrames"));
    table_->setHorizontalHeaderLabels(
        {tr("时间"), tr("站"), tr("功能"), tr("方向"), tr("应答时间 (ms)"), tr("状态"), tr("内容"), tr("原始数据")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    // Ten frames, each column as wide as its usual text.
    platform::KeepWhole(*table_, kFramesShown,
                        {QStringLiteral("23:59:59.999"), QStringLiteral("247"), QStringLiteral("10"),
                         QStringLiteral("Reply"), QStringLiteral("1000.0"), QStringLiteral("CRC error"),
                         QStringLiteral("CH1 25.0, CH2 25.0, CH3 25.0"), QStringLiteral("01 03 00 28 00 04 C5 C1")});
    // The statistics' own table, inside this window rather than beside it,
    // at a few stations rather than its own ten.
    stations_->setWindowFlags(Qt::Widget);
    // Only when the statistics view has a table by that name; otherwise the table keeps its own
    // height.
    if (auto* tally = stations_->findChild<QAbstractItemView*>(QStringLiteral("statsTable")))
        platform::KeepWhole(*tally, kStationsShown, {});

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(startButton_);
    buttons->addWidget(saveButton_);
    buttons->addWidget(state_, 1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(table_);
    split->addWidget(stations_);
    // The frame table gets three parts of the height for every one part given to the statistics.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(split, 1);
    resize(kInitialWidth, kInitialHeight);
    ConnectSignals();
    ShowState();
}

ListenWindow::~ListenWindow() {
    // The tap ends listening on the listener, a member gone before Qt deletes children.
    delete tap_;
}

void ListenWindow::ConnectSignals() {
    // One button both starts and stops. Start's result is dropped here because a failed Start
    // shows its own message.
    connect(startButton_, &QPushButton::clicked, this, [this] { Listening() ? Stop() : void(Start()); });
    connect(saveButton_, &QPushButton::clicked, this, &ListenWindow::SaveCapture);
    connect(&listener_, &Listener::Heard, this, &ListenWindow::OnHeard);
    connect(tap_, &LineTap::Started, this, &ListenWindow::ShowState);
    // The disconnect text is set after ShowState, which would otherwise clear it.
    connect(tap_, &LineTap::Lost, this, [this] {
        ShowState();
        state_->setText(tr("串口已断开"));
    });
}

bool ListenWindow::Start() {
    if (Listening()) return true;
    // A failed start means either the port is closed or the line is held.
    if (!tap_->Start()) {
        // Say which: a closed port, or who holds the line.
        platform::MessageBox(line_.PortOpen() ? line_.HeldMessage() : tr("串口未打开!"),
                             platform::MsgIcon::Information);
        return false;
    }
    ShowState();
    return true;
}

void ListenWindow::Stop() {
    tap_->Stop();
    ShowState();
}

bool ListenWindow::Listening() const { return tap_->Active(); }

void ListenWindow::ShowState() {
    startButton_->setText(Listening() ? tr("停止监听") : tr("开始监听"));
    state_->setText(Listening() ? tr("监听中: 本机不发送") : QString());
    // Saving is possible once anything has been captured, whether listening or not.
    saveButton_->setEnabled(!captured_.empty());
}

void ListenWindow::OnHeard(const Frame& frame) {
    // Converts the frame's monotonic first-byte time into wall-clock microseconds. The capture and
    // the time column both use this value.
    const std::int64_t epochUs = listener_.EpochUs(frame.firstUs);
    captured_.push_back({frame, epochUs});
    // Example: the 1'000'001st frame evicts the oldest one and sets dropped_, which SaveCapture
    // reports after writing.
    if (captured_.size() > kMaxCaptured) {
        captured_.pop_front();
        dropped_ = true;
    }
    // Only the newest rows stay in the table; the capture keeps the rest.
    if (table_->rowCount() >= kMaxRows) table_->removeRow(0);
    const int row = table_->rowCount();
    table_->insertRow(row);
    const QString cells[kColumns] = {
        QDateTime::fromMSecsSinceEpoch(epochUs / kUsPerMs).toString(QStringLiteral("HH:mm:ss.zzz")),
        QString::number(frame.Station()),
        QStringLiteral("%1").arg(frame.Function(), 2, 16, QLatin1Char('0')).toUpper(),
        Words::DirectionText(frame.direction),
        frame.turnaroundUs ? QString::number(static_cast<double>(*frame.turnaroundUs) / kUsPerMsFraction, 'f', 1)
                           : QString(),
        Words::StatusText(frame),
        Words::Of(frame),
        QString::fromStdString(kv27::GetHEXString(frame.bytes)),
    };
    for (int c = 0; c < kColumns; ++c) table_->setItem(row, c, new QTableWidgetItem(cells[c]));
    table_->scrollToBottom();
    saveButton_->setEnabled(true);
}

void ListenWindow::SaveCapture() {
    const QString path =
        platform::SaveFileName(this, tr("保存捕获"), QStringLiteral("capture.pcap"), tr("pcap 捕获文件 (*.pcap)"));
    if (path.isEmpty()) return;
    QString error;
    if (!WriteCapture(path, error)) {
        platform::MessageBox(tr("捕获文件无法写入: %1").arg(error), platform::MsgIcon::Information);
        return;
    }
    // The file was written; this only warns that it starts after the oldest frames.
    if (dropped_)
        platform::MessageBox(tr("捕获太长: 只保存了最后 %1 帧").arg(kMaxCaptured), platform::MsgIcon::Information);
}

bool ListenWindow::WriteCapture(const QString& path, QString& error) const {
    PcapWriter writer;
    // On a failed write the file holds whatever was written up to that point. Put has closed it,
    // and error carries the system's reason.
    if (!writer.Open(path, error)) return false;
    for (const CapturedFrame& c : captured_)
        if (!writer.Write(c.frame, c.firstByteEpochUs, error)) return false;
    writer.Close();
    return true;
}

QString ListenWindow::Cell(int row, int column) const {
    const QTableWidgetItem* item = table_->item(row, column);
    return item ? item->text() : QString();
}

int ListenWindow::Rows() const { return table_->rowCount(); }

// Closing stops listening before the window goes, so the line is not left held.
void ListenWindow::closeEvent(QCloseEvent* event) {
    // The line goes back as soon as nobody watches what is heard.
    Stop();
    QWidget::closeEvent(event);
}

}  // namespace listen
