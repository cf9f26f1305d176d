#pragma once

#include "line/LinkStats.h"

#include <QWidget>

#include <functional>

class QFont;
class QLabel;
class QPushButton;
class QTableWidget;

namespace platform {
class Timer;
}

namespace stats {

// The link statistics as a table, non-modal: one row per station that has
// anything to show and a total row last. It reads the statistics it is given
// and keeps them current by itself while it is visible; clearing them is the
// owner's business, asked for through the reset function.
class StatsWindow : public QWidget {
    Q_OBJECT
public:
    enum Column {
        kStation,
        kSent,
        kAnswered,
        kNoAnswer,
        kBadCrc,
        kException,
        kNotSent,
        kNotAnAnswer,
        kMin,
        kMedian,
        kP95,
        kMax,
        kColumns
    };

    // The statistics must outlive the window: the line's owner, which holds
    // them, outlives every window. reset clears them; it may be empty.
    StatsWindow(const line::LinkStats& stats, std::function<void()> reset, QWidget* parent = nullptr);

    void Refresh();

    // Texts of the table, for tests.
    QString Cell(int row, int column) const;
    int Rows() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ConnectSignals();
    void ResetWanted();
    void FillRow(int row, const QString& station, const line::StationRow& r);
    void SetCell(int row, int column, const QString& text, const QFont& font);

    const line::LinkStats& stats_;
    std::function<void()> reset_;
    QLabel* note_;
    QTableWidget* table_;
    QPushButton* resetButton_;
    platform::Timer* refresh_;
};

}  // namespace stats
