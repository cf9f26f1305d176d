#pragma once

#include "calib/Calibration.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace line {
class Line;
}

namespace calib {

// "校准": the calibration as the user drives it. While the window is shown
// it holds the line and polls the module; per channel the user enters a
// reference (an empty box leaves the channel out) and sees the reading, its
// mean and spread and whether it is stable; 计算 shows the proposals, 写入
// puts them in, 保存证书 writes the PDF and the CSV row. Closing the window
// gives the line back and writes nothing.
class CalibWindow : public QWidget {
    Q_OBJECT
public:
    using StationSource = std::function<std::optional<std::uint8_t>()>;

    // The line outlives the window; `station` reads the main window's address.
    CalibWindow(line::Line& line, StationSource station, QWidget* parent = nullptr);
    ~CalibWindow() override;

    calib::Calibration& Procedure() { return procedure_; }
    // The text of a channel's cell (0..3, a column below), for tests.
    enum Column { kReading, kMean, kSpread, kStable, kError, kOffset, kProposed, kOffsetAfter, kAsLeft, kResult };
    QString Cell(int channel, Column column) const;
    QString Status() const;

    // Starts over: borrows the line again and reads the module afresh.
    void Restart();
    // Writes the certificate and the CSV row; the PDF path is asked for. The
    // saved PDF's path, empty when nothing was saved.
    QString SaveCertificate();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Build();
    void ConnectSignals();
    void Refresh();
    void OnPhase(Calibration::Phase phase);
    void OnProblem(const QString& text);
    void ReferencesEdited();
    void SettingsEdited();
    void Compute();
    void Write();
    void TellRefused();
    bool ReadReferences(std::array<std::optional<std::int16_t>, 4>& out, QString& why) const;
    Attestation Typed() const;
    void SetCell(int channel, Column column, const QString& text);

    Calibration procedure_;
    StationSource station_;
    std::array<QLineEdit*, 4> references_{};
    std::array<std::array<QLabel*, kResult + 1>, 4> cells_{};
    QSpinBox* window_ = nullptr;
    QDoubleSpinBox* spread_ = nullptr;
    QDoubleSpinBox* tolerance_ = nullptr;
    QLineEdit* technician_ = nullptr;
    QLineEdit* instrument_ = nullptr;
    QLineEdit* instrumentCertificate_ = nullptr;
    QLineEdit* ambient_ = nullptr;
    QLabel* module_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* restart_ = nullptr;
    QPushButton* compute_ = nullptr;
    QPushButton* write_ = nullptr;
    QPushButton* save_ = nullptr;
    QString problem_;
    QString referenceProblem_;
};

}  // namespace calib
