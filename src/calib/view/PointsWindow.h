#pragma once

#include "calib/PointCalibration.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace line {
class Line;
}

namespace calib {

// "多点校准": the calibration at several temperatures as the technician
// drives it. The points are typed as a list; 开始 borrows the line. At each
// visit the window says which point and whether as found or as left, the
// technician sets the bath, types the references and presses 确定; the
// window waits for stability and asks for the next. The results show each
// point's as found and as left with their uncertainty and verdict, each
// channel's adjustment ("no adjustment", "repair"), and the budget.
// Closing the window gives the line back and writes nothing more.
class PointsWindow : public QWidget {
    Q_OBJECT
public:
    using StationSource = std::function<std::optional<std::uint8_t>()>;

    PointsWindow(line::Line& line, StationSource station, QWidget* parent = nullptr);
    ~PointsWindow() override;

    PointCalibration& Procedure() { return procedure_; }
    QString Prompt() const;
    QString Results() const;
    QString Status() const;

    // Starts a run at the typed points; false with the reason said in the window.
    bool Start();
    // Takes the typed references for the visit asked for.
    bool Take();
    // Seals the record and writes the certificate's PDF (the path is asked
    // for); the path, empty when nothing was saved.
    QString SaveCertificate();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void Build();
    void ConnectSignals();
    void Refresh();
    void ShowResults();

    PointCalibration procedure_;
    StationSource station_;
    QLineEdit* points_ = nullptr;
    QCheckBox* adjustmentOnly_ = nullptr;
    std::array<QLineEdit*, 4> references_{};
    QLabel* prompt_ = nullptr;
    QLabel* status_ = nullptr;
    QPlainTextEdit* results_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* take_ = nullptr;
    QPushButton* save_ = nullptr;
    QString problem_;
};

}  // namespace calib
