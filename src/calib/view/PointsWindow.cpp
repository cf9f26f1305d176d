/*
 * Drives a calibration at several points from a Qt window. Start parses the typed point list, gets
 * a station address, merges the stored settings with the procedure's poll pace and starts the
 * PointCalibration. Take reads the per-channel reference boxes and passes them to the procedure.
 * The procedure's PhaseChanged, Asking, Polled and Problem signals all end in Refresh, which
 * rebuilds the prompt and the status from the current phase and enables only the controls that
 * phase allows. problem_ holds the last message, shown first in the status; once Done, ShowResults
 * fills the text pane, SaveCertificate writes the PDF, and hiding the window stops the procedure.
 */
#include "PointsWindow.h"

#include "PointsCertificatePdf.h"
#include "calib/CertificateData.h"
#include "calib/Stored.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "protocol/Reference.h"
#include "protocol/RegisterMap.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace calib {
namespace {

// A problem and each channel's settling: what the status says at most.
constexpr int kStatusLines = 1 + kv27::kChannelCount;

// A value kept in tenths of a degree goes through MeanDegrees; a missing one becomes a dash, so no
// table cell is left blank.
QString Hundredths(const std::optional<double>& tenths) { return tenths ? MeanDegrees(*tenths) : QStringLiteral("-"); }
// Uncertainties are already in °C and always get three decimals, e.g. 0.0456 becomes 0.046.
QString U(double c) { return QString::number(c, 'f', 3); }

}  // namespace

// Build must run before ConnectSignals, because the connections there use the widgets it creates.
// The last Refresh sets the controls for the procedure's starting phase.
PointsWindow::PointsWindow(line::Line& line, StationSource station, QWidget* parent)
    : QWidget(parent, Qt::Window), procedure_(line), station_(std::move(station)) {
    setWindowTitle(tr("多点校准"));
    Build();
    ConnectSignals();
    Refresh();
}

PointsWindow::~PointsWindow() = default;

void PointsWindow::Build() {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("校准点 (°C):"), this));
    // The default list of points; its text is parsed only when 开始 is pressed.
    points_ = new QLineEdit(QStringLiteral("0,50,100"), this);
    points_->setObjectName(QStringLiteral("pointsList"));
    top->addWidget(points_);
    // When checked, Start sets asLeftEveryPoint to false; when unchecked, every point is measured
    // again as left.
    adjustmentOnly_ = new QCheckBox(tr("校准后只在调整点测量"), this);
    adjustmentOnly_->setObjectName(QStringLiteral("pointsAdjustmentOnly"));
    top->addWidget(adjustmentOnly_);
    start_ = new QPushButton(tr("开始"), this);
    start_->setObjectName(QStringLiteral("pointsStart"));
    top->addWidget(start_);
    layout->addLayout(top);

    prompt_ = new QLabel(this);
    prompt_->setObjectName(QStringLiteral("pointsPrompt"));
    layout->addWidget(prompt_);
    auto* refs = new QGridLayout;
    // One reference box per channel, in row 1 under its label and indexed by channel; Take reads
    // them in the same order.
    for (int ch = 0; ch < kv27::kChannelCount; ++ch) {
        refs->addWidget(new QLabel(tr("通道 %1 参考 (°C)").arg(ch + 1), this), 0, ch);
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("pointsReference%1").arg(ch + 1));
        references_[static_cast<std::size_t>(ch)] = box;
        refs->addWidget(box, 1, ch);
    }
    take_ = new QPushButton(tr("确定"), this);
    take_->setObjectName(QStringLiteral("pointsTake"));
    // The 确定 button goes in the column after the last channel.
    refs->addWidget(take_, 1, kv27::kChannelCount);
    layout->addLayout(refs);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("pointsStatus"));
    status_->setWordWrap(true);
    // Room for what a run says from the start: the window does not grow
    // past the screen's edge once started.
    prompt_->setMinimumHeight(2 * prompt_->fontMetrics().lineSpacing());
    status_->setMinimumHeight(kStatusLines * status_->fontMetrics().lineSpacing());
    layout->addWidget(status_);
    results_ = new QPlainTextEdit(this);
    results_->setObjectName(QStringLiteral("pointsResults"));
    results_->setReadOnly(true);
    results_->setMinimumSize(720, 260);
    layout->addWidget(results_);
    save_ = new QPushButton(tr("保存证书"), this);
    save_->setObjectName(QStringLiteral("pointsSave"));
    layout->addWidget(save_);
}

void PointsWindow::ConnectSignals() {
    // The clicks drop the bool results: any reason for a failure already reaches the window
    // through problem_ and Refresh.
    connect(start_, &QPushButton::clicked, this, [this] { Start(); });
    connect(take_, &QPushButton::clicked, this, [this] { Take(); });
    connect(save_, &QPushButton::clicked, this, [this] { SaveCertificate(); });
    // The results are filled in before Refresh, so reaching Done shows the table and the enabled
    // save button together.
    connect(&procedure_, &PointCalibration::PhaseChanged, this, [this](PointCalibration::Phase phase) {
        if (phase == PointCalibration::Phase::Done) ShowResults();
        Refresh();
    });
    // A new visit clears the previous visit's references, so pressing 确定 again cannot resend old
    // readings.
    connect(&procedure_, &PointCalibration::Asking, this, [this] {
        for (QLineEdit* box : references_) box->clear();
        Refresh();
    });
    // Each poll updates the per-channel mean and stability lines while settling.
    connect(&procedure_, &PointCalibration::Polled, this, &PointsWindow::Refresh);
    // A problem stays in the status until Start, or a Take that gets past its checks, clears it.
    connect(&procedure_, &PointCalibration::Problem, this, [this](const QString& text) {
        problem_ = text;
        Refresh();
    });
}

// Clears the old message and results, then needs both a parsed point list and a station address
// before it touches the procedure. If the list parses but there is no station, the station message
// becomes the reason; if the list fails to parse, ParsePoints' reason is kept either way.
bool PointsWindow::Start() {
    problem_.clear();
    results_->clear();
    QString why;
    const auto points = ParsePoints(points_->text().trimmed().toStdString(), why);
    const auto station = station_();
    if (points && !station) why = tr("校准只对一个模块: 请在主窗口的地址中填写 1 到 247 的站地址 (0 是广播)");
    if (!points || !station) {
        problem_ = why;
        Refresh();
        return false;
    }
    // Settings are reloaded at every start, so values saved elsewhere take effect on the next run.
    const CalibSettings settings = LoadSettings();
    PointSettings p = LoadPointSettings(settings);
    p.asLeftEveryPoint = !adjustmentOnly_->isChecked();
    // Only the poll interval is kept from the procedure's current settings; everything else comes
    // from the stored settings.
    const CalibSettings current = procedure_.Settings();
    CalibSettings s = settings;
    s.pollMs = current.pollMs;  // the pace a test or the caller chose
    procedure_.SetSettings(s, p);
    procedure_.SetAttestation(LoadAttestation());
    // If the procedure refuses to start, its reason goes to the status, and the controls follow
    // whatever phase it is still in.
    if (!procedure_.Start(*station, *points, why)) {
        problem_ = why;
        Refresh();
        return false;
    }
    Refresh();
    return true;
}

// An empty box means no reference for that channel and leaves it nullopt. A box with text must
// read as a temperature, or the whole take is refused and that channel is named. At least one box
// must be filled. For example, boxes "50.1", "", "", "" send only channel 1's reading. The result
// is whatever SetReferences returns.
bool PointsWindow::Take() {
    std::array<std::optional<std::int16_t>, 4> refs{};
    bool any = false;
    for (std::size_t i = 0; i < refs.size(); ++i) {
        const QString text = references_[i]->text().trimmed();
        if (text.isEmpty()) continue;
        refs[i] = kv27::ReadReference(text.toStdString());
        if (!refs[i]) {
            problem_ = tr("通道 %1 的参考读数不是温度 (°C, 最多一位小数)").arg(i + 1);
            Refresh();
            return false;
        }
        any = true;
    }
    if (!any) {
        problem_ = tr("请至少为一个通道输入参考读数");
        Refresh();
        return false;
    }
    problem_.clear();
    const bool taken = procedure_.SetReferences(refs);
    Refresh();
    return taken;
}

// These return the text on screen, so callers see exactly what the technician sees.
QString PointsWindow::Prompt() const { return prompt_->text(); }
QString PointsWindow::Results() const { return results_->toPlainText(); }
QString PointsWindow::Status() const { return status_->text(); }

// Rebuilds the display from the phase and problem_ alone, so calling it after any event, in any
// order, gives the same result. The prompt shows the visit number, the visit count, as found or as
// left, and the point, but only while asking or settling.
void PointsWindow::Refresh() {
    using Phase = PointCalibration::Phase;
    const Phase phase = procedure_.CurrentPhase();
    if (phase == Phase::Asking || phase == Phase::Settling)
        prompt_->setText(tr("第 %1/%2 点: %3 %4 °C: 请设置恒温槽, 然后输入参考读数")
                             .arg(procedure_.Visit())
                             .arg(procedure_.Visits())
                             .arg(procedure_.VisitAsLeft() ? tr("校准后") : tr("校准前"))
                             .arg(Degrees(procedure_.VisitPoint())));
    else
        prompt_->clear();
    QStringList lines;
    if (!problem_.isEmpty()) lines << problem_;
    if (phase == Phase::Settling) {
        for (int ch = 0; ch < kv27::kChannelCount; ++ch) {
            // Only chosen channels get a settling line: the mean so far (a dash before there is
            // one) and whether it is stable.
            if (!procedure_.Chosen(ch)) continue;
            const StabilityState s = procedure_.Channel(ch);
            lines << tr("通道 %1: %2 %3")
                         .arg(ch + 1)
                         .arg(s.meanTenths ? MeanDegrees(*s.meanTenths) : QStringLiteral("-"))
                         .arg(s.stable ? tr("稳定") : tr("等待稳定"));
        }
    }
    if (phase == Phase::Writing) lines << tr("正在调整偏移");
    status_->setText(lines.join(QLatin1Char('\n')));
    // Only in Idle and Done can a new run be set up; the reference boxes and 确定 work only while a
    // visit is open, and saving only once Done.
    const bool running = phase != Phase::Idle && phase != Phase::Done;
    start_->setEnabled(!running);
    points_->setEnabled(!running);
    adjustmentOnly_->setEnabled(!running);
    take_->setEnabled(phase == Phase::Asking || phase == Phase::Settling);
    for (QLineEdit* box : references_) box->setEnabled(phase == Phase::Asking || phase == Phase::Settling);
    save_->setEnabled(phase == Phase::Done);
}

// Writes the rule and tolerance, one row per point and chosen channel, one adjustment line per
// chosen channel, then the as-found budget rows. At a point where no as-left measurement was
// taken, the as-left cells show dashes.
void PointsWindow::ShowResults() {
    const PointsRecord& r = procedure_.Record();
    QStringList text;
    text << tr("判定规则: %1, 允差 ± %2 °C").arg(RuleText(r.settings.budget.rule), Degrees(r.settings.toleranceTenths));
    text << tr("点 °C | 通道 | 参考 | 校准前 | 误差 | U (k=2) | 判定 | 校准后 | 误差 | U (k=2) | 判定 | 漂移");
    const auto verdict = [this](bool ok) { return ok ? tr("合格") : tr("不合格"); };
    for (const Point& p : r.points) {
        for (std::size_t i = 0; i < p.channels.size(); ++i) {
            // Channels are filtered by the record-wide chosen flag, so every point lists the same
            // channels.
            if (!r.channels[i].chosen) continue;
            const PointChannel& c = p.channels[i];
            const QString dash = QStringLiteral("-");
            // Drift shows its value when there is one; otherwise a dash if an earlier calibration
            // exists, or 无上次校准 if there is none.
            text << QStringList{Degrees(p.nominalTenths),
                                QString::number(i + 1),
                                c.asFound.referenceTenths ? Degrees(*c.asFound.referenceTenths) : dash,
                                Hundredths(c.asFound.meanTenths),
                                Hundredths(c.asFound.ErrorTenths()),
                                U(c.foundBudget.expandedC),
                                verdict(c.foundConforms),
                                p.asLeftTaken ? Hundredths(c.asLeft.meanTenths) : dash,
                                p.asLeftTaken ? Hundredths(c.asLeft.ErrorTenths()) : dash,
                                p.asLeftTaken ? U(c.leftBudget.expandedC) : dash,
                                p.asLeftTaken ? verdict(c.leftConforms) : dash,
                                c.driftTenths ? Hundredths(c.driftTenths) : (r.earlier ? dash : tr("无上次校准"))}
                        .join(QStringLiteral(" | "));
        }
    }
    // For each chosen channel: the action, the offset before and after (a dash when
    // offsetAfterTenths is empty) and the outcome.
    for (std::size_t i = 0; i < r.channels.size(); ++i) {
        const ChannelSummary& c = r.channels[i];
        if (!c.chosen) continue;
        text << tr("通道 %1: %2; 偏移 %3 -> %4 °C; %5")
                    .arg(i + 1)
                    .arg(ActionText(c.adjustment.action), Degrees(c.adjustment.currentOffsetTenths),
                         c.offsetAfterTenths ? Degrees(*c.offsetAfterTenths) : QStringLiteral("-"),
                         OutcomeText(c.outcome));
    }
    text << tr("不确定度评定 (°C): 点 | 通道 | 参考 | 分辨力 | A 类 | 合成 | 扩展 (k = 2)");
    for (const Point& p : r.points) {
        for (std::size_t i = 0; i < p.channels.size(); ++i) {
            if (!r.channels[i].chosen) continue;
            // The budget block shows the as-found budget only.
            const Budget& b = p.channels[i].foundBudget;
            text << QStringList{Degrees(p.nominalTenths),
                                QString::number(i + 1),
                                U(b.referenceC),
                                U(b.resolutionC),
                                U(b.typeAC),
                                U(b.combinedC),
                                U(b.expandedC)}
                        .join(QStringLiteral(" | "));
        }
    }
    results_->setPlainText(text.join(QLatin1Char('\n')));
}

// Does nothing unless the phase is Done. The suggested name is the certificate number plus .pdf,
// in the last folder used; if that folder is unset or gone, Documents is used, then the home
// folder. A cancelled dialog returns empty, and so does a failed write, which is reported in a
// message box.
QString PointsWindow::SaveCertificate() {
    if (procedure_.CurrentPhase() != PointCalibration::Phase::Done) return {};
    const PointsRecord& record = procedure_.Record();
    QString folder = LoadFolder();
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    const QString suggested = QDir(folder).filePath(record.certificateNumber + QStringLiteral(".pdf"));
    const QString pdf = platform::SaveFileName(this, tr("保存证书"), suggested, tr("PDF 文件 (*.pdf)"));
    if (pdf.isEmpty()) return {};
    QString error;
    if (!WritePointsCertificatePdf(record, pdf, error)) {
        platform::MessageBox(tr("证书没有保存: %1").arg(error), platform::MsgIcon::Information);
        return {};
    }
    // The folder is remembered only after a successful write, and the saved path is shown through
    // the status line.
    SaveFolder(QFileInfo(pdf).absolutePath());
    problem_ = tr("证书已保存: %1").arg(QDir::toNativeSeparators(pdf));
    Refresh();
    return pdf;
}

// Hiding, including closing, stops the procedure; Refresh then sets the controls for whatever
// phase Stop leaves.
void PointsWindow::hideEvent(QHideEvent* event) {
    procedure_.Stop();
    Refresh();
    QWidget::hideEvent(event);
}

}  // namespace calib
