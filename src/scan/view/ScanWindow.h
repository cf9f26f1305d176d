#pragma once

#include "scan/StationScan.h"

#include <QList>
#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace scan {

// The station scan's own window, non-modal: the line it scans at, the
// turnaround to allow, start and stop, progress with the station being tried
// and the time left, and the list of what answered. It shows what it is told
// and reports the user's wishes as signals; the scanner does the rest.
class ScanWindow : public QWidget {
    Q_OBJECT
public:
    explicit ScanWindow(QWidget* parent = nullptr);

    void SetLine(const QString& text);
    void SetRunning(bool running);
    void SetProgress(int current, int tried, int total, int timeLeftMs);
    // The whole list again: a later station can make an earlier one's ID shared.
    void SetStations(const StationScan& engine);
    void SetEnd(ScanEnd how, int found, int total);
    // The scan could not begin: the line is somebody else's.
    void SetHeld(const QString& why);

    int TurnaroundMs() const;
    bool OnlyFoundToMonitor() const;

    // Texts of the list, row by row and column by column: for tests and the
    // README picture's script.
    QString Cell(int row, int column) const;
    int Rows() const;
    QString Status() const;
    // Chooses a row as a double-click does.
    void ChooseRow(int row);
    // Selects rows and asks for their stations in the trend, as the button does.
    void AddRowsToTrend(const QList<int>& rows);

signals:
    void StartWanted(int turnaroundMs);
    void StopWanted();
    void StationChosen(int address);
    // "加入实时曲线": the stations of the rows selected, found ones only.
    void AddToTrendWanted(const QList<int>& addresses);
    void Closed();
    // "监视器只显示找到的站点" was ticked or cleared.
    void OnlyFoundToMonitorChanged(bool only);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The list's note on a station, in the installed language.
    static QString Note(const Station& s, bool shared);
    void ConnectSignals();
    QList<int> SelectedStations() const;
    void AddSelectedToTrend();

    QLabel* line_;
    QSpinBox* turnaround_;
    QCheckBox* onlyFound_;
    QPushButton* start_;
    QPushButton* stop_;
    QPushButton* addToTrend_;
    QProgressBar* progress_;
    QLabel* status_;
    QTreeWidget* list_;
    QLabel* summary_;
    std::vector<int> rowAddress_;  // 0 for a row that is no station
};

}  // namespace scan
