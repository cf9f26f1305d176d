/*
 * Builds the scan window and turns the scanner's calls into widget state: line text, enabled
 * buttons, progress, the station list and a status line. Button clicks, double-clicks, selection
 * and the checkbox become signals. rowAddress_ runs parallel to the list's rows, so selection and
 * double-click can map a row back to a station address. A row that is no found station maps to 0
 * and is skipped.
 */
#include "ScanWindow.h"

#include "platform/WindowPlacement.h"
#include "protocol/Module1.h"
#include "platform/WholeTable.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace scan {
namespace {

// Starting size only; the saved or side-by-side placement installed in the constructor may move
// the window.
constexpr int kWidth = 440;
constexpr int kHeight = 470;
// Rows the list keeps visible without scrolling, passed to KeepWhole.
constexpr int kStationsShown = 10;
constexpr int kMsPerSecond = 1000;

// Column indexes of the station list; kColumns counts them (four) and sets the column count.
enum Column { kAddress, kId, kAnswerMs, kNote, kColumns };

}  // namespace

// Notes are joined with "; ". An Answer whose ID is not shared gets an empty note, and a late
// reply adds its hint after whatever the finding gave.
QString ScanWindow::Note(const Station& s, bool shared) {
    QStringList notes;
    switch (s.finding) {
        case Finding::Answer:
            if (shared) notes << tr("ID重复");
            break;
        case Finding::Exception: {
            // Only the code is upper case: the words around it may be English.
            const QString code = QStringLiteral("%1").arg(s.exceptionCode, 2, 16, QLatin1Char('0')).toUpper();
            notes << tr("异常回复(代码%1)").arg(code);
            break;
        }
        case Finding::Collision: notes << tr("冲突(多个站点同时回复或干扰)"); break;
        case Finding::Foreign: notes << tr("不符的回复"); break;
    }
    if (s.late) notes << tr("回复迟到, 请加大应答延时");
    return notes.join(QStringLiteral("; "));
}

ScanWindow::ScanWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      line_(new QLabel(this)),
      turnaround_(new QSpinBox(this)),
      onlyFound_(new QCheckBox(tr("监视器只显示找到的站点"), this)),
      start_(new QPushButton(tr("开始扫描"), this)),
      stop_(new QPushButton(tr("停止"), this)),
      addToTrend_(new QPushButton(tr("加入实时曲线"), this)),
      progress_(new QProgressBar(this)),
      status_(new QLabel(this)),
      list_(new QTreeWidget(this)),
      summary_(new QLabel(this)) {
    setWindowTitle(tr("站点扫描"));
    setObjectName(QStringLiteral("frmScan"));
    resize(kWidth, kHeight);
    // Beside the main window, or where the user last left it.
    if (parent) platform::WindowPlacement::Install(*this, *parent, QStringLiteral("Scan"));
    start_->setObjectName(QStringLiteral("cmdStartScan"));
    stop_->setObjectName(QStringLiteral("cmdStopScan"));
    turnaround_->setObjectName(QStringLiteral("Turnaround"));
    list_->setObjectName(QStringLiteral("lstStations"));
    addToTrend_->setObjectName(QStringLiteral("cmdAddToTrend"));
    addToTrend_->setToolTip(tr("选中的站点加入实时曲线的站点"));
    addToTrend_->setEnabled(false);

    turnaround_->setRange(timing::kMinTurnaroundMs, timing::kMaxTurnaroundMs);
    turnaround_->setValue(timing::kDefaultTurnaroundMs);
    turnaround_->setSuffix(QStringLiteral(" ms"));
    turnaround_->setToolTip(tr("模块收到请求后开始回复所需的时间; 慢的设备请加大"));
    list_->setColumnCount(kColumns);
    list_->setHeaderLabels({tr("地址"), QStringLiteral("ID"), tr("应答(ms)"), tr("说明")});
    // A flat list: no expand markers beside the rows.
    list_->setRootIsDecorated(false);
    // Several stations go to the trend at once.
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The right-click menu offers the same action as the button below the list, through the same
    // slot.
    auto* toTrend = new QAction(tr("加入实时曲线"), list_);
    list_->addAction(toTrend);
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(toTrend, &QAction::triggered, this, &ScanWindow::AddSelectedToTrend);
    list_->setToolTip(tr("双击站点: 地址填入主窗口"));
    list_->header()->setStretchLastSection(true);
    // Ten stations, the note's usual words whole.
    platform::KeepWhole(
        *list_, kStationsShown,
        {QStringLiteral("247"), QStringLiteral("65535"), QStringLiteral("1000"), tr("回复迟到, 请加大应答延时")});
    // Shows value over maximum, e.g. "3 / 10" after SetProgress with tried 3 and total 10.
    progress_->setFormat(QStringLiteral("%v / %m"));

    auto* settings = new QHBoxLayout;
    settings->addWidget(new QLabel(tr("应答延时:"), this));
    settings->addWidget(turnaround_);
    settings->addStretch();
    settings->addWidget(start_);
    settings->addWidget(stop_);
    auto* all = new QVBoxLayout(this);
    all->addWidget(line_);
    all->addLayout(settings);
    all->addWidget(onlyFound_);
    all->addWidget(progress_);
    all->addWidget(status_);
    // The list takes all the height left over.
    all->addWidget(list_, 1);
    auto* below = new QHBoxLayout;
    below->addWidget(summary_, 1);
    below->addWidget(addToTrend_);
    all->addLayout(below);

    // Starts idle: start and turnaround usable, stop disabled.
    SetRunning(false);
    ConnectSignals();
}

void ScanWindow::ConnectSignals() {
    // The window only asks; the spin box value at the moment of the click goes with the request.
    connect(start_, &QPushButton::clicked, this, [this] { emit StartWanted(turnaround_->value()); });
    connect(stop_, &QPushButton::clicked, this, &ScanWindow::StopWanted);
    connect(onlyFound_, &QCheckBox::toggled, this, &ScanWindow::OnlyFoundToMonitorChanged);
    connect(list_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { ChooseRow(list_->indexOfTopLevelItem(item)); });
    // The button is enabled only while the selection holds at least one found station, since
    // SelectedStations drops the other rows.
    connect(list_, &QTreeWidget::itemSelectionChanged, this,
            [this] { addToTrend_->setEnabled(!SelectedStations().isEmpty()); });
    connect(addToTrend_, &QPushButton::clicked, this, &ScanWindow::AddSelectedToTrend);
}

// Order follows the tree's selectedItems. Rows outside rowAddress_ or mapped to 0 are skipped, so
// the result can be empty.
QList<int> ScanWindow::SelectedStations() const {
    QList<int> stations;
    for (QTreeWidgetItem* item : list_->selectedItems()) {
        const int row = list_->indexOfTopLevelItem(item);
        // A collision or a stray frame names no station to watch.
        if (row >= 0 && row < static_cast<int>(rowAddress_.size()) && rowAddress_[static_cast<std::size_t>(row)] > 0)
            stations << rowAddress_[static_cast<std::size_t>(row)];
    }
    return stations;
}

void ScanWindow::AddSelectedToTrend() {
    const QList<int> stations = SelectedStations();
    if (!stations.isEmpty()) emit AddToTrendWanted(stations);
}

// Row numbers with no item are ignored. Whatever was selected before is cleared first, so only
// these rows go to the trend.
void ScanWindow::AddRowsToTrend(const QList<int>& rows) {
    list_->clearSelection();
    for (int row : rows)
        if (QTreeWidgetItem* item = list_->topLevelItem(row)) item->setSelected(true);
    AddSelectedToTrend();
}

void ScanWindow::SetLine(const QString& text) { line_->setText(text); }

// Turnaround is locked while running, so the value shown stays the one the scan was started with.
void ScanWindow::SetRunning(bool running) {
    start_->setEnabled(!running);
    stop_->setEnabled(running);
    turnaround_->setEnabled(!running);
}

// The range is set on every call because the total comes with each update. timeLeftMs 12345 shows
// as "12.3" seconds.
void ScanWindow::SetProgress(int current, int tried, int total, int timeLeftMs) {
    progress_->setRange(0, total);
    progress_->setValue(tried);
    status_->setText(tr("正在扫描: 站 %1    剩余时间: %2 秒")
                         .arg(current)
                         .arg(static_cast<double>(timeLeftMs) / kMsPerSecond, 0, 'f', 1));
}

// Rebuilds every row from the engine's station list, in its order, and refills rowAddress_ to
// match. Notes that are no finding and IDs that are shared are shown in red.
void ScanWindow::SetStations(const StationScan& engine) {
    list_->clear();
    rowAddress_.clear();
    for (const Station& s : engine.Stations()) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(kAddress, QString::number(s.address));
        // Only an Answer has an ID; the other findings leave the cell empty.
        if (s.finding == Finding::Answer) item->setText(kId, QString::number(s.id));
        item->setText(kAnswerMs, QString::number(s.answerMs));
        item->setText(kNote, Note(s, engine.SharedId(s)));
        if (!s.Found()) item->setForeground(kNote, Qt::red);
        if (engine.SharedId(s)) item->setForeground(kId, Qt::red);
        rowAddress_.push_back(s.Found() ? s.address : 0);
    }
    summary_->setText(tr("找到 %1 个站点").arg(engine.FoundCount()));
}

void ScanWindow::SetEnd(ScanEnd how, int found, int total) {
    SetRunning(false);
    switch (how) {
        // The scanner updates progress when a station is tried, so the last update counts one
        // station short, e.g. 9 of 10. Completion fills the bar.
        case ScanEnd::Completed:
            progress_->setValue(total);
            status_->setText(tr("扫描完成: 找到 %1 个站点").arg(found));
            break;
        case ScanEnd::Stopped: status_->setText(tr("扫描已停止")); break;
        case ScanEnd::LineLost: status_->setText(tr("串口已断开, 扫描中止")); break;
    }
}

// Re-enables start, so the user can try again once the line is free.
void ScanWindow::SetHeld(const QString& why) {
    SetRunning(false);
    status_->setText(why);
}

int ScanWindow::TurnaroundMs() const { return turnaround_->value(); }
bool ScanWindow::OnlyFoundToMonitor() const { return onlyFound_->isChecked(); }

// A row out of range gives an empty string rather than failing.
QString ScanWindow::Cell(int row, int column) const {
    const QTreeWidgetItem* item = list_->topLevelItem(row);
    return item ? item->text(column) : QString();
}

int ScanWindow::Rows() const { return list_->topLevelItemCount(); }
QString ScanWindow::Status() const { return status_->text(); }

// A double-click on an item that is not top level yields row -1, which this check drops.
void ScanWindow::ChooseRow(int row) {
    if (row < 0 || row >= static_cast<int>(rowAddress_.size())) return;
    // A collision or a stray frame names no station to talk to.
    if (rowAddress_[static_cast<std::size_t>(row)] > 0) emit StationChosen(rowAddress_[static_cast<std::size_t>(row)]);
}

// Closed goes out before the close proceeds, so the scanner can stop the scan while the window
// still exists.
void ScanWindow::closeEvent(QCloseEvent* event) {
    emit Closed();
    QWidget::closeEvent(event);
}

}  // namespace scan
