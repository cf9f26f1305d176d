#pragma once

#include "calib/Calibration.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace line {
class Line;
}

namespace calib {

// "校准": the calibration as the user drives it, at the current temperature
// or at a list of points. While the window is shown it holds the line and
// polls the module; per channel the user enters a reference (an empty box
// leaves the channel out) and sees the reading, its mean and spread and
// whether it is stable. With no points (the current temperature) the
// references count as they are typed, 计算 shows the proposals and 写入 puts
// them in; with points the window names each visit, the technician sets the
// bath, types the references and presses 确定, and the window moves on once
// the channels are stable. 保存证书 writes the certificate and its CSV.
// Closing the window gives the line back and writes nothing more.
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
    QString Prompt() const;
    QString Results() const;

    // The points to visit ("0,50,100"); empty: the current temperature. A
    // shown window starts over with them, unless its calibration has taken
    // a reading already.
    void Preset(const QString& points);
    // Starts over: borrows the line again and reads the module afresh.
    void Restart();
    // Takes the typed references for the visit asked for (确定).
    bool Take();
    // Writes the certificate and the CSV beside it; the PDF path is asked for.
    // The saved PDF's path, empty when nothing was saved.
    QString SaveCertificate();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Build();
    QLayout* BuildTable();
    QWidget* BuildRules();
    QWidget* BuildAttestation();
    void ConnectSignals();
    void Refresh();
    void RefreshCells(bool running);
    QString Hint() const;
    void OnPhase(Calibration::Phase phase);
    void OnAsking();
    void OnProblem(const QString& text);
    void ReferencesEdited();
    void SettingsEdited();
    void Compute();
    void Write();
    void TellRefused();
    bool AtCurrent() const;
    bool ReadReferences(std::array<std::optional<std::int16_t>, 4>& out, QString& why) const;
    Attestation Typed() const;
    void SetCell(int channel, Column column, const QString& text);

    Calibration procedure_;
    StationSource station_;
    QLineEdit* points_ = nullptr;
    QCheckBox* adjustmentOnly_ = nullptr;
    QLabel* prompt_ = nullptr;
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
    QPlainTextEdit* results_ = nullptr;
    QPushButton* restart_ = nullptr;
    QPushButton* take_ = nullptr;
    QPushButton* compute_ = nullptr;
    QPushButton* write_ = nullptr;
    QPushButton* save_ = nullptr;
    QString problem_;
    QString referenceProblem_;
};

}  // namespace calib
