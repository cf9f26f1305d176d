#pragma once

#include <QString>
#include <QWidget>

#include "trend/LogReader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace trend {

class TrendChart;
class TrendWatch;

// The trend window: the stations to watch, start and stop, the interval, the
// chart and its view, the log folder and the picture, and a log read back.
// What it shows comes from the watch, or from the log opened; it keeps no
// state of the run itself.
class TrendWindow : public QWidget {
    Q_OBJECT
public:
    // The station to poll when no stations are typed here, read from the main
    // window when a watch starts; nullopt (after telling the user) when what
    // is typed there is no address.
    using AddressSource = std::function<std::optional<std::uint8_t>()>;

    static constexpr double kDefaultIntervalSeconds = 1.0;
    static constexpr double kMaxIntervalSeconds = 3600.0;

    TrendWindow(TrendWatch& watch, AddressSource address, QWidget* parent = nullptr);

    TrendChart& Chart() const { return *chart_; }
    QString Status() const;
    // Where logs go: the folder chosen before, else the user's documents.
    static QString LogFolder();

    void StartWatching();
    void SavePicture(const QString& path);
    // Adds stations to those to watch (the scan's "加入实时曲线"); a watch
    // running takes them at its next start.
    void AddStations(const std::vector<std::uint8_t>& stations);
    QString StationsText() const;
    // Shows a log read back instead of a watch; false (said in the status)
    // when it cannot be read.
    bool OpenLog(const QString& path);

protected:
    // Closing the window ends the watch: polls nobody sees must not go on.
    void closeEvent(QCloseEvent* event) override;

private:
    void Build();
    QLineEdit* MakeStationsBox();
    void ConnectSignals();
    void ChooseFolder();
    void AskForPicture();
    void AskForLog();
    // The stations typed, or the main window's address; nullopt after saying why.
    std::optional<std::vector<std::uint8_t>> StationsToWatch();
    const RunSamples& Shown() const;
    void OnSample();
    void OnStarted();
    void OnStopped(const QString& why);
    void ShowCounts();
    void SetRunning(bool on);

    TrendWatch& watch_;
    AddressSource address_;
    TrendChart* chart_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    QDoubleSpinBox* interval_ = nullptr;
    QCheckBox* echo_ = nullptr;
    QComboBox* span_ = nullptr;
    QPushButton* follow_ = nullptr;
    QPushButton* picture_ = nullptr;
    QPushButton* folder_ = nullptr;
    QPushButton* openLog_ = nullptr;
    QLineEdit* stations_ = nullptr;
    std::unique_ptr<LogReader::Result> opened_;  // the log shown while no watch runs
    QLabel* state_ = nullptr;
    QLabel* counts_ = nullptr;
    QLabel* logPath_ = nullptr;
};

}  // namespace trend
