/*
 * Runs a calibration from a window. The technician enters points, or leaves them empty for the
 * current temperature, types a reference per channel, and steps through compute, write and save
 * while a Calibration procedure drives the module over the line. The procedure's signals Polled,
 * PhaseChanged, Problem and Asking all end in Refresh, which redraws the table and status and sets
 * which controls are enabled from the phase and record. Rules and attestation are loaded at build
 * time and saved as edited. Showing the window starts a run; hiding it, unless by minimising,
 * stops one.
 */
#include "CalibWindow.h"

#include "CertificatePdf.h"
#include "ResultsText.h"
#include "calib/CertificateCsv.h"
#include "calib/Settling.h"
#include "calib/Stored.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "protocol/Reference.h"
#include "protocol/RegisterMap.h"

#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace calib {
namespace {

constexpr int kWidth = 980;
constexpr int kHeight = 520;
// One tenth of a degree: the spin boxes' step and the factor from stored tenths to the degrees
// shown.
constexpr double kTenth = 0.1;
constexpr int kReferenceWidth = 110;
constexpr int kCellMinWidth = 64;
constexpr int kResultsHeight = 160;

using Phase = Calibration::Phase;

// Empty for no mean, so a cell shows nothing rather than a zero.
QString Mean(const std::optional<double>& tenths) { return tenths ? MeanDegrees(*tenths) : QString(); }

}  // namespace

CalibWindow::CalibWindow(line::Line& line, StationSource station, QWidget* parent)
    : QWidget(parent, Qt::Window), procedure_(line), station_(std::move(station)) {
    setWindowTitle(tr("校准"));
    setObjectName(QStringLiteral("frmCalib"));
    resize(kWidth, kHeight);
    Build();
    ConnectSignals();
    // The procedure gets the stored rules before the first Refresh; BuildRules loaded the same
    // values into the spin boxes.
    const CalibSettings settings = LoadSettings();
    procedure_.SetSettings(settings, LoadPointSettings(settings));
    Refresh();
}

// Stops the procedure while the window's widgets still exist.
CalibWindow::~CalibWindow() { procedure_.Stop(); }

QLayout* CalibWindow::BuildTable() {
    auto* grid = new QGridLayout;
    const QStringList heads = {tr("通道"),     tr("参考温度 (°C)"), tr("读数"),   tr("平均"),
                               tr("波动"),     tr("稳定"),          tr("误差"),   tr("当前偏移"),
                               tr("建议偏移"), tr("写入后偏移"),    tr("校准后"), tr("结果")};
    for (int c = 0; c < heads.size(); ++c) grid->addWidget(new QLabel(heads[c], this), 0, c);
    for (int ch = 0; ch < kv27::kChannelCount; ++ch) {
        const auto i = static_cast<std::size_t>(ch);
        grid->addWidget(new QLabel(tr("通道%1").arg(ch + 1), this), ch + 1, 0);
        references_[i] = new QLineEdit(this);
        references_[i]->setMaximumWidth(kReferenceWidth);
        references_[i]->setObjectName(QStringLiteral("calibReference%1").arg(ch + 1));
        references_[i]->setPlaceholderText(tr("不校准"));
        references_[i]->setToolTip(tr("参考温度计的读数, °C, 一位小数; 空着的通道不参与校准"));
        grid->addWidget(references_[i], ch + 1, 1);
        for (int col = kReading; col <= kResult; ++col) {
            auto* cell = new QLabel(this);
            cell->setObjectName(QStringLiteral("calibCell%1_%2").arg(ch + 1).arg(col));
            cell->setMinimumWidth(kCellMinWidth);
            // Each cell is kept by channel and Column, the way SetCell and Cell find it.
            cells_[i][static_cast<std::size_t>(col)] = cell;
            // Cells sit two columns right of their Column value, after the channel name and the
            // reference box.
            grid->addWidget(cell, ch + 1, col + 2);
        }
    }
    take_ = new QPushButton(tr("确定"), this);
    take_->setObjectName(QStringLiteral("calibTake"));
    take_->setToolTip(tr("用这些参考读数测量本点"));
    // 确定 sits under the reference column, one row below the last channel.
    grid->addWidget(take_, kv27::kChannelCount + 1, 1);
    grid->setColumnStretch(kResult + 3, 1);  // spare width after the table, not inside it
    return grid;
}

QWidget* CalibWindow::BuildRules() {
    window_ = new QSpinBox(this);
    window_->setObjectName(QStringLiteral("calibWindowS"));
    window_->setRange(kMinWindowS, kMaxWindowS);
    window_->setSuffix(tr(" 秒"));
    spread_ = new QDoubleSpinBox(this);
    spread_->setObjectName(QStringLiteral("calibSpread"));
    tolerance_ = new QDoubleSpinBox(this);
    tolerance_->setObjectName(QStringLiteral("calibTolerance"));
    // Spread and tolerance share 0 to 5.0 °C, the same limits a stored value is checked against;
    // tolerance alone then starts at 0.1.
    for (QDoubleSpinBox* box : {spread_, tolerance_}) {
        box->setDecimals(1);
        box->setSingleStep(kTenth);
        box->setRange(0, kMaxSettingTenths * kTenth);
        box->setSuffix(QStringLiteral(" °C"));
    }
    tolerance_->setMinimum(kTenth);
    // Setting the boxes here fires no SettingsEdited, since ConnectSignals runs only after Build.
    const CalibSettings s = LoadSettings();
    window_->setValue(s.stability.windowMs / 1000);
    spread_->setValue(s.stability.spreadTenths * kTenth);
    tolerance_->setValue(s.toleranceTenths * kTenth);
    auto* rules = new QFormLayout;
    rules->addRow(tr("稳定窗口"), window_);
    rules->addRow(tr("最大波动"), spread_);
    rules->addRow(tr("合格容差 ±"), tolerance_);
    auto* box = new QGroupBox(tr("稳定与合格"), this);
    box->setLayout(rules);
    return box;
}

QWidget* CalibWindow::BuildAttestation() {
    // The fields open with what was typed last, as SaveAttestation stored it.
    const Attestation a = LoadAttestation();
    technician_ = new QLineEdit(a.technician, this);
    technician_->setObjectName(QStringLiteral("calibTechnician"));
    instrument_ = new QLineEdit(a.instrument, this);
    instrument_->setObjectName(QStringLiteral("calibInstrument"));
    instrumentCertificate_ = new QLineEdit(a.instrumentCertificate, this);
    instrumentCertificate_->setObjectName(QStringLiteral("calibInstrumentCertificate"));
    ambient_ = new QLineEdit(a.ambient, this);
    ambient_->setObjectName(QStringLiteral("calibAmbient"));
    auto* people = new QFormLayout;
    people->addRow(tr("校准人员"), technician_);
    people->addRow(tr("参考仪器"), instrument_);
    people->addRow(tr("仪器证书编号"), instrumentCertificate_);
    people->addRow(tr("环境温度"), ambient_);
    auto* box = new QGroupBox(tr("证书"), this);
    box->setLayout(people);
    return box;
}

void CalibWindow::Build() {
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("校准点 (°C):"), this));
    points_ = new QLineEdit(this);
    points_->setObjectName(QStringLiteral("pointsList"));
    points_->setPlaceholderText(tr("当前温度"));
    points_->setToolTip(tr("空着: 在当前温度校准一个点; 或最多 7 个温度, 如 0,50,100"));
    top->addWidget(points_, 1);
    adjustmentOnly_ = new QCheckBox(tr("校准后只在调整点测量"), this);
    adjustmentOnly_->setObjectName(QStringLiteral("pointsAdjustmentOnly"));
    top->addWidget(adjustmentOnly_);
    module_ = new QLabel(this);
    module_->setObjectName(QStringLiteral("calibModule"));
    prompt_ = new QLabel(this);
    prompt_->setObjectName(QStringLiteral("calibPrompt"));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("calibStatus"));
    status_->setWordWrap(true);
    results_ = new QPlainTextEdit(this);
    results_->setObjectName(QStringLiteral("calibResults"));
    results_->setReadOnly(true);
    results_->setMinimumHeight(kResultsHeight);
    restart_ = new QPushButton(tr("重新开始"), this);
    restart_->setObjectName(QStringLiteral("calibRestart"));
    compute_ = new QPushButton(tr("计算"), this);
    compute_->setObjectName(QStringLiteral("calibCompute"));
    compute_->setToolTip(tr("所有参与的通道稳定后: 读取当前偏移, 算出建议偏移 (不写入)"));
    write_ = new QPushButton(tr("写入"), this);
    write_->setObjectName(QStringLiteral("calibWrite"));
    write_->setToolTip(tr("一次写入四个偏移 (没有建议的通道保持原值), 读回, 再等读数稳定"));
    save_ = new QPushButton(tr("保存证书"), this);
    save_->setObjectName(QStringLiteral("calibSave"));

    auto* lower = new QHBoxLayout;
    lower->addWidget(BuildRules());
    lower->addWidget(BuildAttestation(), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(restart_);
    buttons->addStretch();
    for (QPushButton* b : {compute_, write_, save_}) buttons->addWidget(b);
    // The whole of it scrolls: beside the main window on a small screen it
    // is shrunk to the room there rather than laid over the port panel.
    auto* content = new QWidget;
    auto* all = new QVBoxLayout(content);
    all->addLayout(top);
    all->addWidget(module_);
    all->addWidget(prompt_);
    QLayout* grid = BuildTable();
    all->addLayout(grid);
    all->addLayout(lower);
    all->addWidget(status_);
    all->addWidget(results_);
    all->addLayout(buttons);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // Shrunk, it still shows the channels' table whole; the rest scrolls.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QMargins m = all->contentsMargins();
    // Width: the table, margins and a scroll bar; height: the points row, the module line and the
    // table, plus margins, spacing and a scroll bar.
    scroll->setMinimumSize(grid->minimumSize().width() + m.left() + m.right() + bar,
                           top->sizeHint().height() + module_->sizeHint().height() + 2 * all->spacing() +
                               grid->minimumSize().height() + m.top() + m.bottom() + bar);
}

void CalibWindow::ConnectSignals() {
    connect(&procedure_, &Calibration::Polled, this, &CalibWindow::Refresh);
    connect(&procedure_, &Calibration::PhaseChanged, this, &CalibWindow::OnPhase);
    connect(&procedure_, &Calibration::Problem, this, &CalibWindow::OnProblem);
    connect(&procedure_, &Calibration::Asking, this, &CalibWindow::OnAsking);
    // Every keystroke in a reference box reaches ReferencesEdited, which acts only at the current
    // temperature.
    for (QLineEdit* box : references_) connect(box, &QLineEdit::textChanged, this, &CalibWindow::ReferencesEdited);
    // Any rule change sends the whole set to the procedure and the store at once.
    connect(window_, &QSpinBox::valueChanged, this, &CalibWindow::SettingsEdited);
    connect(spread_, &QDoubleSpinBox::valueChanged, this, &CalibWindow::SettingsEdited);
    connect(tolerance_, &QDoubleSpinBox::valueChanged, this, &CalibWindow::SettingsEdited);
    for (QLineEdit* box : {technician_, instrument_, instrumentCertificate_, ambient_})
        connect(box, &QLineEdit::editingFinished, this, [this] {
            SaveAttestation(Typed());
            if (procedure_.CurrentPhase() != Phase::Done) procedure_.SetAttestation(Typed());
        });
    connect(restart_, &QPushButton::clicked, this, &CalibWindow::Restart);
    connect(take_, &QPushButton::clicked, this, [this] { Take(); });
    connect(compute_, &QPushButton::clicked, this, &CalibWindow::Compute);
    connect(write_, &QPushButton::clicked, this, &CalibWindow::Write);
    connect(save_, &QPushButton::clicked, this, &CalibWindow::SaveCertificate);
}

void CalibWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only an idle procedure restarts on show; one still running, e.g. after a minimise, goes on.
    if (procedure_.CurrentPhase() == Phase::Idle) Restart();
}

void CalibWindow::hideEvent(QHideEvent* event) {
    // Leaving the window mid-way writes nothing more and gives the line back.
    // A window minimised (the system hides it) keeps its calibration going.
    if (!event->spontaneous()) procedure_.Stop();
    QWidget::hideEvent(event);
}

// An empty points box means a single point at the current temperature.
bool CalibWindow::AtCurrent() const { return points_->text().trimmed().isEmpty(); }

void CalibWindow::Preset(const QString& points) {
    // The same points already there: nothing to do, and a running calibration is left alone.
    if (points_->text().trimmed() == points) return;
    // A calibration that has taken a reading goes on as it is: a preset
    // never drops what was measured.
    const Phase phase = procedure_.CurrentPhase();
    const bool untouched = phase == Phase::Starting || phase == Phase::Asking || phase == Phase::Settling;
    // Waiting phases count as untouched only on the first visit; later visits follow readings
    // already taken.
    if (untouched && procedure_.Visit() > 1) return;
    // Computed or Writing: a reading was taken, so the preset is refused.
    if (!untouched && phase != Phase::Idle && phase != Phase::Done) return;
    points_->setText(points);
    // Only a visible window restarts at once; a hidden one keeps the new text.
    if (isVisible()) Restart();
}

void CalibWindow::Restart() {
    problem_.clear();
    results_->clear();
    QString why;
    std::vector<std::int16_t> points;
    if (!AtCurrent()) {
        // A parse error stops any run and shows why, so bad points never reach the procedure.
        const auto parsed = ParsePoints(points_->text().trimmed().toStdString(), why);
        if (!parsed) {
            procedure_.Stop();
            OnProblem(why);
            return;
        }
        points = *parsed;
    }
    // No station source, or one giving no valid address, stops the run.
    const auto station = station_ ? station_() : std::nullopt;
    if (!station) {
        procedure_.Stop();
        OnProblem(tr("主窗口的地址无效, 请先填写模块地址"));
        return;
    }
    // At the current temperature the technician looks before anything is
    // taken or written; at points each visit moves on by itself.
    procedure_.SetSteering({AtCurrent(), AtCurrent()});
    // The rules come from the procedure, as the spin boxes last set them, not from the store.
    const CalibSettings settings = procedure_.Settings();
    PointSettings p = LoadPointSettings(settings);
    // The checkbox overrides the stored AsLeft choice for this run only; it is not saved here.
    p.asLeftEveryPoint = !adjustmentOnly_->isChecked();
    procedure_.SetSettings(settings, p);
    procedure_.SetAttestation(Typed());
    // A refused start leaves its reason in the status line.
    if (!procedure_.Start(*station, points, why)) OnProblem(why);
    Refresh();
}

bool CalibWindow::ReadReferences(std::array<std::optional<std::int16_t>, 4>& out, QString& why) const {
    // Cleared first, so a channel left empty has no reference even if it had one before.
    out = {};
    for (int ch = 0; ch < kv27::kChannelCount; ++ch) {
        const QString text = references_[static_cast<std::size_t>(ch)]->text().trimmed();
        if (text.isEmpty()) continue;
        const auto tenths = kv27::ReadReference(text.toStdString());
        if (!tenths) {
            // The first invalid channel stops the read; later ones are not checked.
            why = tr("通道%1的参考温度无效: 请输入 °C, 最多一位小数, 如 25.0").arg(ch + 1);
            return false;
        }
        out[static_cast<std::size_t>(ch)] = tenths;
    }
    return true;
}

void CalibWindow::ReferencesEdited() {
    // At points the references count when 确定 is pressed.
    if (!AtCurrent()) return;
    std::array<std::optional<std::int16_t>, 4> refs{};
    QString why;
    referenceProblem_.clear();
    if (!ReadReferences(refs, why)) {
        referenceProblem_ = why;
        // No channel is judged against a reference the user is still typing.
        refs = {};
    }
    // Even after an invalid entry all-empty references are sent, withdrawing any given before.
    procedure_.SetReferences(refs);
    Refresh();
}

void CalibWindow::OnAsking() {
    if (AtCurrent()) {
        // The bath does not move: the references typed stand for every visit.
        ReferencesEdited();
        return;
    }
    // At points each visit needs fresh references, so the boxes are emptied on every ask.
    for (QLineEdit* box : references_) box->clear();
    Refresh();
}

// Returns whether the procedure took the references, after they were checked here.
bool CalibWindow::Take() {
    std::array<std::optional<std::int16_t>, 4> refs{};
    QString why;
    if (!ReadReferences(refs, why)) {
        problem_ = why;
        Refresh();
        return false;
    }
    // At least one reference must be given; all-empty is refused before the procedure sees it.
    if (std::none_of(refs.begin(), refs.end(), [](const auto& r) { return r.has_value(); })) {
        problem_ = tr("请至少为一个通道输入参考读数");
        Refresh();
        return false;
    }
    problem_.clear();
    // The procedure may still refuse the references; its answer is returned as it is.
    const bool taken = procedure_.SetReferences(refs);
    Refresh();
    return taken;
}

void CalibWindow::SettingsEdited() {
    CalibSettings s = procedure_.Settings();
    s.stability.windowMs = window_->value() * 1000;
    // lround, not a cast, so a product a hair under a whole tenth still counts as that tenth: 0.3
    // °C gives 3.
    s.stability.spreadTenths = static_cast<int>(std::lround(spread_->value() * 10));
    s.toleranceTenths = static_cast<int>(std::lround(tolerance_->value() * 10));
    // Point settings reload from the store on each edit, so with no stored limit the limit follows
    // the new tolerance.
    PointSettings p = LoadPointSettings(s);
    p.asLeftEveryPoint = !adjustmentOnly_->isChecked();
    procedure_.SetSettings(s, p);
    // Only window, spread and tolerance are saved; the checkbox is not.
    SaveSettings(s);
    Refresh();
}

Attestation CalibWindow::Typed() const {
    // The laboratory and the authoriser are settings, not typed here: kept as stored.
    Attestation a = LoadAttestation();
    a.technician = technician_->text().trimmed();
    a.instrument = instrument_->text().trimmed();
    a.instrumentCertificate = instrumentCertificate_->text().trimmed();
    a.ambient = ambient_->text().trimmed();
    return a;
}

void CalibWindow::Compute() {
    problem_.clear();
    // 计算 maps to the procedure's Take, not this window's Take, which belongs to 确定.
    procedure_.Take();
    Refresh();
}

void CalibWindow::Write() {
    problem_.clear();
    procedure_.Write();
    Refresh();
}

void CalibWindow::OnPhase(Phase phase) {
    // After the handler: the procedure is still answering the module.
    if (phase == Phase::Computed) QTimer::singleShot(0, this, &CalibWindow::TellRefused);
    // The results text is written once, on Done, from the sealed record.
    if (phase == Phase::Done) results_->setPlainText(ResultsText(procedure_.Record()));
    Refresh();
}

void CalibWindow::TellRefused() {
    QStringList lines;
    const CalibrationRecord& r = procedure_.Record();
    for (int ch = 0; ch < kv27::kChannelCount; ++ch) {
        const Adjustment& a = r.channels[static_cast<std::size_t>(ch)].adjustment;
        // Only refused offsets are told; adjusted channels and those needing none are not.
        if (a.action == Action::OutOfRange)
            lines << tr("通道%1: 建议偏移 %2 °C 被拒绝. %3")
                         .arg(ch + 1)
                         .arg(Degrees(a.proposedTenths))
                         .arg(ActionText(a.action));
    }
    // All refusals go into one box, one line each.
    if (!lines.isEmpty()) platform::MessageBox(lines.join(QLatin1Char('\n')), platform::MsgIcon::Information);
}

void CalibWindow::OnProblem(const QString& text) {
    problem_ = text;
    Refresh();
}

void CalibWindow::SetCell(int channel, Column column, const QString& text) {
    cells_[static_cast<std::size_t>(channel)][static_cast<std::size_t>(column)]->setText(text);
}

QString CalibWindow::Cell(int channel, Column column) const {
    return cells_[static_cast<std::size_t>(channel)][static_cast<std::size_t>(column)]->text();
}

QString CalibWindow::Status() const { return status_->text(); }
QString CalibWindow::Prompt() const { return prompt_->text(); }
QString CalibWindow::Results() const { return results_->toPlainText(); }

void CalibWindow::RefreshCells(bool running) {
    const Phase phase = procedure_.CurrentPhase();
    const CalibrationRecord& record = procedure_.Record();
    // The figures of the one point; at several, the results below say them.
    const bool computed =
        record.points.size() == 1 &&
        (phase == Phase::Computed || phase == Phase::Writing || (phase == Phase::Asking && procedure_.VisitAsLeft()) ||
         (phase == Phase::Settling && procedure_.VisitAsLeft()) || phase == Phase::Done);
    for (int ch = 0; ch < kv27::kChannelCount; ++ch) {
        const auto i = static_cast<std::size_t>(ch);
        const StabilityState s = procedure_.Channel(ch);
        const ChannelSummary& c = record.channels[i];
        const Adjustment& a = c.adjustment;
        // With no point yet, a default PointChannel is read instead of indexing an empty list.
        const PointChannel& pc = record.points.empty() ? PointChannel{} : record.points.front().channels[i];
        // Live cells show only while running, and an error mark wins over any last value.
        SetCell(ch, kReading,
                !running       ? QString()
                : s.inError    ? tr("错误")
                : s.lastTenths ? Degrees(*s.lastTenths)
                               : QString());
        SetCell(ch, kMean, running ? Mean(s.meanTenths) : QString());
        SetCell(ch, kSpread, running ? SpreadAgainstLimit(s, procedure_.Settings().stability) : QString());
        SetCell(ch, kStable, !running ? QString() : s.stable ? tr("稳定") : tr("等待"));
        // Channels without a reference stay blank even after computing.
        const bool in = computed && c.chosen;
        SetCell(ch, kError, in ? Mean(pc.asFound.ErrorTenths()) : QString());
        SetCell(ch, kOffset, in ? Degrees(a.currentOffsetTenths) : QString());
        QString proposed;
        // Adjust and NoAdjustment show the proposal plainly, OutOfRange marks it refused, and any
        // other action leaves the cell empty.
        if (in && (a.action == Action::Adjust || a.action == Action::NoAdjustment))
            proposed = Degrees(a.proposedTenths);
        if (in && a.action == Action::OutOfRange) proposed = tr("%1 (拒绝)").arg(Degrees(a.proposedTenths));
        SetCell(ch, kProposed, proposed);
        SetCell(ch, kOffsetAfter, in && c.offsetAfterTenths ? Degrees(*c.offsetAfterTenths) : QString());
        const auto leftError = pc.asLeft.ErrorTenths();
        // Mean, then error in brackets, e.g. "25.03 (0.03)", shown only when both exist.
        SetCell(ch, kAsLeft,
                in && pc.asLeft.meanTenths && leftError
                    ? QStringLiteral("%1 (%2)").arg(MeanDegrees(*pc.asLeft.meanTenths), MeanDegrees(*leftError))
                    : QString());
        SetCell(ch, kResult, phase == Phase::Done && c.chosen ? ConclusionText(c.conclusion) : QString());
        // The tooltip explains every action but Adjust.
        cells_[i][kProposed]->setToolTip(in && a.action != Action::Adjust ? ActionText(a.action) : QString());
    }
}

QString CalibWindow::Hint() const {
    switch (procedure_.CurrentPhase()) {
        case Phase::Idle: return tr("校准未运行");
        case Phase::Starting: return tr("正在读取模块 ID...");
        // At the current temperature asking needs no hint, since OnAsking reuses the typed
        // references.
        case Phase::Asking: return AtCurrent() ? QString() : tr("请设置恒温槽, 输入参考读数, 然后按确定");
        case Phase::Settling:
            if (procedure_.VisitAsLeft()) return tr("偏移已写入, 等待读数再次稳定");
            if (!AtCurrent()) return tr("等待参与的通道稳定");
            return procedure_.AllStable() ? tr("参与的通道都已稳定: 可以计算") : tr("填写参考温度, 等待参与的通道稳定");
        case Phase::Computed: return tr("检查建议偏移; 按写入才会修改模块");
        case Phase::Writing: return tr("正在写入并读回偏移...");
        case Phase::Done:
            return procedure_.Record().Passed() ? tr("校准完成: 合格. 可以保存证书")
                                                : tr("校准完成: 不合格. 可以保存证书");
    }
    // Reached only for a phase value outside the cases above.
    return {};
}

void CalibWindow::Refresh() {
    const Phase phase = procedure_.CurrentPhase();
    const CalibrationRecord& record = procedure_.Record();
    // Starting still reads the module ID, so the module line and the live cells wait for it.
    const bool running = phase != Phase::Idle && phase != Phase::Starting;
    module_->setText(!running ? tr("模块: -")
                              : tr("模块 ID %1, 站 %2, %3, %4, %5")
                                    .arg(record.moduleId)
                                    .arg(record.station)
                                    .arg(record.port)
                                    .arg(record.baud)
                                    .arg(record.lineSettings));
    // Visiting: the procedure waits for references or for readings to settle.
    const bool visiting = phase == Phase::Asking || phase == Phase::Settling;
    // The point prompt shows only at points, e.g. "第 2/4 点" while visiting the second of four.
    prompt_->setText(visiting && !AtCurrent() ? tr("第 %1/%2 点: %3 %4 °C: 请设置恒温槽, 然后输入参考读数")
                                                    .arg(procedure_.Visit())
                                                    .arg(procedure_.Visits())
                                                    .arg(procedure_.VisitAsLeft() ? tr("校准后") : tr("校准前"))
                                                    .arg(Degrees(procedure_.VisitPoint()))
                                              : QString());
    RefreshCells(running);
    QStringList lines;
    // The reference error comes first, then any problem, then the hint; empty ones are dropped.
    for (const QString& line : {referenceProblem_, problem_, Hint()})
        if (!line.isEmpty()) lines << line;
    if (phase == Phase::Settling) {
        const StabilitySettings& stability = procedure_.Settings().stability;
        for (int ch = 0; ch < kv27::kChannelCount; ++ch) {
            const StabilityState s = procedure_.Channel(ch);
            // Stuck advice is given only while settling and only for channels taking part.
            if (procedure_.Chosen(ch) && Stuck(s, stability)) lines << StuckText(ch, s, stability);
        }
    }
    status_->setText(lines.join(QLatin1Char('\n')));
    // Points and the as-left choice can change only between runs, idle or done.
    const bool idle = phase == Phase::Idle || phase == Phase::Done;
    points_->setEnabled(idle);
    adjustmentOnly_->setEnabled(idle);
    // At the current temperature the references may change until the write.
    const bool before = AtCurrent() ? (phase == Phase::Idle || phase == Phase::Starting || phase == Phase::Computed ||
                                       (visiting && !procedure_.VisitAsLeft()))
                                    : visiting;
    for (QLineEdit* box : references_) box->setEnabled(before);
    take_->setEnabled(!AtCurrent() && visiting);
    // 计算 is for the current temperature only; at points the procedure moves on by itself.
    compute_->setEnabled(procedure_.CanTake() && AtCurrent());
    write_->setEnabled(procedure_.CanWrite());
    // Saving opens only when done, the same check SaveCertificate repeats.
    save_->setEnabled(phase == Phase::Done);
    // Sealed with the record once it is done.
    for (QLineEdit* box : {technician_, instrument_, instrumentCertificate_, ambient_})
        box->setEnabled(phase != Phase::Done);
}

QString CalibWindow::SaveCertificate() {
    // Nothing to save before Done, so a call then returns an empty path.
    if (procedure_.CurrentPhase() != Phase::Done) return {};
    const CalibrationRecord& record = procedure_.Record();
    QString folder = LoadFolder();
    // A stored folder that no longer exists falls back to Documents, then to home.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    const QString suggested = QDir(folder).filePath(CertificateBaseName(record) + QStringLiteral(".pdf"));
    const QString pdf = platform::SaveFileName(this, tr("保存证书"), suggested, tr("PDF 文件 (*.pdf)"));
    // An empty name means the dialog was cancelled: nothing is written.
    if (pdf.isEmpty()) return {};
    QString error;
    if (!WriteCertificatePdf(record, pdf, error)) {
        // A PDF that failed writes no CSV and leaves the folder as it was.
        platform::MessageBox(tr("证书没有保存: %1").arg(error), platform::MsgIcon::Information);
        return {};
    }
    // The CSV goes beside the PDF; if it fails the PDF path is still returned, but the folder is
    // not remembered.
    if (!WriteCertificateCsv(record, CsvPathBeside(pdf), error)) {
        platform::MessageBox(tr("证书已保存, 但 CSV 没有保存: %1").arg(error), platform::MsgIcon::Information);
        return pdf;
    }
    // The folder is remembered only after both files were written.
    SaveFolder(QFileInfo(pdf).absolutePath());
    problem_ = tr("证书已保存: %1").arg(QDir::toNativeSeparators(pdf));
    Refresh();
    return pdf;
}

}  // namespace calib
