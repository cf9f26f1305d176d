#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace trend {

class TrendChart;
class TrendWatch;

// The trend window: start and stop, the interval, the chart and its view,
// the log folder and the picture. What it shows comes from the watch; it
// keeps no state of the run itself.
class TrendWindow : public QWidget {
    Q_OBJECT
public:
    // The station to poll, read from the main window when a watch starts;
    // nullopt (after telling the user) when what is typed is no address.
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

protected:
    // Closing the window ends the watch: polls nobody sees must not go on.
    void closeEvent(QCloseEvent* event) override;

private:
    void Build();
    void ConnectSignals();
    void ChooseFolder();
    void AskForPicture();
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
    QLabel* state_ = nullptr;
    QLabel* counts_ = nullptr;
    QLabel* logPath_ = nullptr;
};

}  // namespace trend
