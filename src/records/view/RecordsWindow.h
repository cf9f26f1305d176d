#pragma once

#include "records/Journal.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLayout;
class QLineEdit;
class QTableWidget;

namespace records {

// 工具 → 记录: the serial number of the module in hand (a barcode scanner
// types it and presses Enter) and the operator, the records waiting for the
// plant, and the history newest first with the tool's filters, exported as
// CSV. The journal outlives the window.
class RecordsWindow : public QWidget {
    Q_OBJECT
public:
    RecordsWindow(Journal& journal, QWidget* parent = nullptr);

    QString Serial() const;
    QString Operator() const;
    void SetOperator(const QString& name);
    // Reads the history anew with the filters as they stand.
    void Refresh();
    // How many records wait for the plant database (only where there is one).
    void ShowPending(int pending);

signals:
    void OperatorChanged(const QString& name);

private:
    QLayout* BuildHandRow();
    HistoryFilter Filter() const;
    void Export();

    Journal& journal_;
    std::vector<Record> shown_;
    QLineEdit* serial_;
    QLineEdit* operator_;
    QLabel* pending_;
    QLineEdit* findSerial_;
    QLineEdit* findId_;
    QLineEdit* findStation_;
    QComboBox* kind_;
    QCheckBox* useSince_;
    QDateEdit* since_;
    QCheckBox* useUntil_;
    QDateEdit* until_;
    QTableWidget* table_;
};

}  // namespace records
