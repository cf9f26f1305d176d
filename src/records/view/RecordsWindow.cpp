/*
 * Shows the records window: a row for the serial and operator that Serial and Operator return,
 * filters, a table and CSV export. Refresh builds a HistoryFilter from the filter widgets, asks
 * the journal for the history, keeps the result in shown_ and fills the table from it. Export
 * writes shown_, the rows of the last successful query, even if the filters have changed since.
 * ShowPending only sets the label; the count is passed in by the caller.
 */
#include "RecordsWindow.h"

#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "records/RecordCsv.h"
#include "platform/WholeTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace records {
namespace {

// Must match the header labels, the cells Refresh fills and the sample texts KeepWhole sizes
// columns by: eight each.
constexpr int kColumns = 8;
constexpr int kInitialWidth = 900;
constexpr int kInitialHeight = 520;
constexpr int kRowsShown = 10;

// A whole number typed into a filter, or nothing.
std::optional<int> Number(const QLineEdit* edit) {
    // Text that toInt rejects, empty text included, gives nothing and so leaves that filter off; "
    // 12" gives 12.
    bool ok = false;
    const int v = edit->text().trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

QString Cell(const std::optional<int>& v) { return v ? QString::number(*v) : QString(); }

}  // namespace

// Who and which module: the serial number a scanner types, the operator,
// and how many records wait for the plant.
QLayout* RecordsWindow::BuildHandRow() {
    // Stretch 2:1:2 gives the serial and the pending count twice the operator's share of spare
    // width.
    auto* hand = new QHBoxLayout;
    serial_ = new QLineEdit(this);
    serial_->setObjectName(QStringLiteral("recordSerial"));
    serial_->setPlaceholderText(tr("扫码或输入后回车"));
    operator_ = new QLineEdit(this);
    operator_->setObjectName(QStringLiteral("recordOperator"));
    pending_ = new QLabel(this);
    pending_->setObjectName(QStringLiteral("recordPending"));
    hand->addWidget(new QLabel(tr("模块序列号:"), this));
    hand->addWidget(serial_, 2);
    hand->addWidget(new QLabel(tr("操作员:"), this));
    hand->addWidget(operator_, 1);
    hand->addWidget(pending_, 2);
    // A scanner ends with Enter: the number is kept, and selected so that
    // the next module's scan replaces it.
    connect(serial_, &QLineEdit::returnPressed, serial_, &QLineEdit::selectAll);
    // editingFinished (Enter or leaving the field) passes the trimmed name on; SetOperator's
    // setText alone does not emit it.
    connect(operator_, &QLineEdit::editingFinished, this,
            [this] { emit OperatorChanged(operator_->text().trimmed()); });
    return hand;
}

RecordsWindow::RecordsWindow(Journal& journal, QWidget* parent) : QWidget(parent, Qt::Window), journal_(journal) {
    setWindowTitle(tr("记录"));
    resize(kInitialWidth, kInitialHeight);
    auto* layout = new QVBoxLayout(this);

    layout->addLayout(BuildHandRow());

    auto* filters = new QHBoxLayout;
    findSerial_ = new QLineEdit(this);
    findSerial_->setObjectName(QStringLiteral("findSerial"));
    findId_ = new QLineEdit(this);
    findId_->setObjectName(QStringLiteral("findId"));
    findStation_ = new QLineEdit(this);
    findStation_->setObjectName(QStringLiteral("findStation"));
    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("findKind"));
    // Index 0, all kinds, carries no data. Filter sets a kind only above it, from the enum value
    // stored with each item.
    kind_->addItem(tr("全部"));
    for (Kind k : {Kind::Commission, Kind::Apply, Kind::Set, Kind::Calibration, Kind::Restart, Kind::Reset})
        kind_->addItem(KindName(k), static_cast<int>(k));
    useSince_ = new QCheckBox(tr("从"), this);
    // The dates start at the last thirty days but filter nothing until their boxes are checked.
    since_ = new QDateEdit(QDate::currentDate().addDays(-30), this);
    useUntil_ = new QCheckBox(tr("到"), this);
    until_ = new QDateEdit(QDate::currentDate(), this);
    for (QDateEdit* d : {since_, until_}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    filters->addWidget(new QLabel(tr("序列号"), this));
    filters->addWidget(findSerial_, 2);
    filters->addWidget(new QLabel(QStringLiteral("ID"), this));
    filters->addWidget(findId_, 1);
    filters->addWidget(new QLabel(tr("站地址"), this));
    filters->addWidget(findStation_, 1);
    filters->addWidget(kind_);
    filters->addWidget(useSince_);
    filters->addWidget(since_);
    filters->addWidget(useUntil_);
    filters->addWidget(until_);
    auto* find = new QPushButton(tr("查询"), this);
    find->setObjectName(QStringLiteral("findRecords"));
    auto* save = new QPushButton(tr("导出 CSV"), this);
    save->setObjectName(QStringLiteral("exportRecords"));
    filters->addWidget(find);
    filters->addWidget(save);
    layout->addLayout(filters);
    connect(find, &QPushButton::clicked, this, &RecordsWindow::Refresh);
    // Enter in the serial filter queries as the button does; the other filters act only through
    // the button.
    connect(findSerial_, &QLineEdit::returnPressed, this, &RecordsWindow::Refresh);
    connect(save, &QPushButton::clicked, this, &RecordsWindow::Export);

    table_ = new QTableWidget(0, kColumns, this);
    table_->setObjectName(QStringLiteral("recordsTable"));
    table_->setHorizontalHeaderLabels({tr("时间 (UTC)"), tr("类型"), tr("序列号"), QStringLiteral("ID"), tr("站地址"),
                                       tr("结果"), tr("操作员"), tr("计算机")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->horizontalHeader()->setStretchLastSection(true);
    // Ten rows, each column as wide as its usual text.
    platform::KeepWhole(*table_, kRowsShown,
                        {QStringLiteral("2026-12-31T23:59:59.999Z"), QStringLiteral("calibration"),
                         QStringLiteral("KV27-00000000"), QStringLiteral("65535"), QStringLiteral("247"),
                         QStringLiteral("failed: CH2"), QStringLiteral("operator"), QStringLiteral("workstation")});
    layout->addWidget(table_, 1);
}

QString RecordsWindow::Serial() const { return serial_->text().trimmed(); }
QString RecordsWindow::Operator() const { return operator_->text().trimmed(); }
void RecordsWindow::SetOperator(const QString& name) { operator_->setText(name); }

void RecordsWindow::ShowPending(int pending) { pending_->setText(tr("待发送到工厂数据库: %1 条").arg(pending)); }

HistoryFilter RecordsWindow::Filter() const {
    HistoryFilter f;
    f.serial = findSerial_->text().trimmed();
    f.moduleId = Number(findId_);
    f.station = Number(findStation_);
    if (kind_->currentIndex() > 0) f.kind = static_cast<Kind>(kind_->currentData().toInt());
    // Both bounds are local midnights turned into UTC. until takes the next day's midnight, so the
    // until day itself lies inside the range.
    if (useSince_->isChecked()) f.since = QDateTime(since_->date(), QTime(0, 0)).toUTC();
    if (useUntil_->isChecked()) f.until = QDateTime(until_->date().addDays(1), QTime(0, 0)).toUTC();
    return f;
}

void RecordsWindow::Refresh() {
    QString why;
    const auto found = journal_.History(Filter(), why);
    // On failure the message shows the reason, and both shown_ and the table keep the previous
    // query's rows.
    if (!found) {
        platform::MessageBox(why);
        return;
    }
    shown_ = *found;
    // The table is resized to the result and every cell is replaced, so no row of an earlier,
    // longer result remains.
    table_->setRowCount(static_cast<int>(shown_.size()));
    for (int row = 0; row < table_->rowCount(); ++row) {
        const Record& r = shown_[static_cast<std::size_t>(row)];
        const QString cells[kColumns] = {UtcText(r.at),   KindName(r.kind), r.serial,       Cell(r.moduleId),
                                         Cell(r.station), r.ResultText(),   r.operatorName, r.host};
        for (int c = 0; c < kColumns; ++c) table_->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
}

// Writes CsvHeader and one CsvRow per record, each ending in a newline, as UTF-8. The whole text
// is built before the file is opened. A cancelled dialog writes nothing, and an empty shown_ gives
// the header alone.
void RecordsWindow::Export() {
    const QString path =
        platform::SaveFileName(this, tr("导出记录"), QStringLiteral("records.csv"), tr("CSV 文件 (*.csv)"));
    if (path.isEmpty()) return;
    QFile file(path);
    QByteArray text = CsvHeader().toUtf8() + '\n';
    for (const Record& r : shown_) text += CsvRow(r).toUtf8() + '\n';
    // A failed open, a short write or a failed flush each report the path with the file's error
    // text.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() || !file.flush())
        platform::MessageBox(tr("记录无法导出: %1: %2").arg(path, file.errorString()));
}

}  // namespace records
