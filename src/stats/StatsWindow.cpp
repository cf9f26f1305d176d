#include "StatsWindow.h"

#include "platform/Timer.h"
#include "platform/WholeTable.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace stats {
namespace {

constexpr int kWidth = 760;
constexpr int kHeight = 320;
constexpr int kStationsShown = 10;
// Counters move with every exchange; once a second is as often as anyone reads them.
constexpr int kRefreshMs = 1000;

QString Number(std::uint64_t n) { return QString::number(static_cast<qulonglong>(n)); }

}  // namespace

StatsWindow::StatsWindow(const line::LinkStats& stats, std::function<void()> reset, QWidget* parent)
    : QWidget(parent, Qt::Window),
      stats_(stats),
      reset_(std::move(reset)),
      note_(new QLabel(tr("最小、中位数、P95、最大: 应答时间(ms), 从请求的最后一个字节发出到回复的第一个字节收到"),
                       this)),
      table_(new QTableWidget(0, kColumns, this)),
      resetButton_(new QPushButton(tr("重置"), this)),
      refresh_(new platform::Timer(this)) {
    setWindowTitle(tr("通信统计"));
    setObjectName(QStringLiteral("frmStats"));
    resize(kWidth, kHeight);
    table_->setObjectName(QStringLiteral("statsTable"));
    resetButton_->setObjectName(QStringLiteral("statsReset"));
    resetButton_->setToolTip(tr("清零所有站点的统计"));

    table_->setHorizontalHeaderLabels({tr("站地址"), tr("发送"), tr("应答"), tr("无应答"), tr("CRC错误"),
                                       tr("异常应答"), tr("未发出"), tr("非应答帧"), tr("最小"), tr("中位数"),
                                       QStringLiteral("P95"), tr("最大")});
    for (int c = kMin; c <= kMax; ++c) table_->horizontalHeaderItem(c)->setToolTip(tr("应答时间(ms)"));
    // Each request lands in one of 应答 .. 未发出, which add up to 发送; frames
    // that answer nothing are counted apart.
    table_->horizontalHeaderItem(kSent)->setToolTip(tr("请求数 = 应答 + 无应答 + CRC错误 + 异常应答 + 未发出"));
    table_->horizontalHeaderItem(kNotSent)->setToolTip(tr("串口没有接受的请求"));
    table_->horizontalHeaderItem(kNotAnAnswer)
        ->setToolTip(tr("不是对请求的应答的帧: 其他站点的帧, 单独的回显, 没有请求时收到的帧"));
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Ten stations with every column: the counters' headers are wider than
    // their numbers but for the station and the times.
    platform::KeepWhole(*table_, kStationsShown, {QStringLiteral("247"), QStringLiteral("999999")});
    note_->setWordWrap(true);
    refresh_->setInterval(kRefreshMs);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(resetButton_);
    auto* all = new QVBoxLayout(this);
    all->addWidget(note_);
    all->addWidget(table_, 1);
    all->addLayout(buttons);

    ConnectSignals();
    Refresh();
}

void StatsWindow::ConnectSignals() {
    connect(resetButton_, &QPushButton::clicked, this, &StatsWindow::ResetWanted);
    connect(refresh_, &platform::Timer::timeout, this, &StatsWindow::Refresh);
}

void StatsWindow::ResetWanted() {
    if (reset_) reset_();
    Refresh();
}

void StatsWindow::Refresh() {
    const std::vector<line::StationRow> rows = stats_.Rows();
    const int totalRow = static_cast<int>(rows.size());
    table_->setRowCount(totalRow + 1);
    for (int i = 0; i < totalRow; ++i) {
        const line::StationRow& r = rows[static_cast<std::size_t>(i)];
        FillRow(i, QString::number(r.station), r);
    }
    FillRow(totalRow, tr("合计"), stats_.Total());
}

void StatsWindow::FillRow(int row, const QString& station, const line::StationRow& r) {
    // No turnaround measured yet: a dash, not a zero that reads as an instant reply.
    const QString none = QStringLiteral("-");
    const QString texts[kColumns] = {
        station,
        Number(r.sent),
        Number(r.answered),
        Number(r.noAnswer),
        Number(r.badCrc),
        Number(r.exception),
        Number(r.notSent),
        Number(r.notAnAnswer),
        r.turnaround ? Number(r.turnaround->min) : none,
        r.turnaround ? Number(r.turnaround->median) : none,
        r.turnaround ? Number(r.turnaround->p95) : none,
        r.turnaround ? Number(r.turnaround->max) : none,
    };
    QFont font = table_->font();
    font.setBold(r.total);
    for (int c = 0; c < kColumns; ++c) SetCell(row, c, texts[c], font);
}

// Items are reused from one refresh to the next, so a selected row stays selected.
void StatsWindow::SetCell(int row, int column, const QString& text, const QFont& font) {
    QTableWidgetItem* item = table_->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(row, column, item);
    }
    item->setText(text);
    // The row that was the total becomes a station's when a new station appears.
    item->setFont(font);
}

QString StatsWindow::Cell(int row, int column) const {
    const QTableWidgetItem* item = table_->item(row, column);
    return item ? item->text() : QString();
}

int StatsWindow::Rows() const { return table_->rowCount(); }

void StatsWindow::showEvent(QShowEvent* event) {
    Refresh();
    refresh_->start();
    QWidget::showEvent(event);
}

// Hidden, nobody reads the table: no work once a second for nothing.
void StatsWindow::hideEvent(QHideEvent* event) {
    refresh_->stop();
    QWidget::hideEvent(event);
}

}  // namespace stats
