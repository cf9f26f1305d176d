#include "CalibWindow.h"

#include "CertificatePdf.h"
#include "calib/CertificateCsv.h"
#include "calib/Settling.h"
#include "calib/Stored.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "protocol/Reference.h"
#include "protocol/RegisterMap.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace calib {
namespace {

constexpr int kWidth = 980;
constexpr int kHeight = 520;
constexpr double kTenth = 0.1;
constexpr int kReferenceWidth = 110;
constexpr int kCellMinWidth = 64;

// A reference as the user types it: degrees with at most one decimal.

QString Mean(const std::optional<double>& tenths) { return tenths ? MeanDegrees(*tenths) : QString(); }

}  // namespace

CalibWindow::CalibWindow(line::Line& line, StationSource station, QWidget* parent)
    : QWidget(parent, Qt::Window), procedure_(line), station_(std::move(station)) {
    setWindowTitle(tr("校准"));
    setObjectName(QStringLiteral("frmCalib"));
    resize(kWidth, kHeight);
    Build();
    ConnectSignals();
    procedure_.SetSettings(LoadSettings());
    Refresh();
}

CalibWindow::~CalibWindow() { procedure_.Stop(); }

void CalibWindow::Build() {
    module_ = new QLabel(this);
    module_->setObjectName(QStringLiteral("calibModule"));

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
            cells_[i][static_cast<std::size_t>(col)] = cell;
            grid->addWidget(cell, ch + 1, col + 2);
        }
    }

    grid->setColumnStretch(kResult + 3, 1);  // spare width after the table, not inside it

    window_ = new QSpinBox(this);
    window_->setObjectName(QStringLiteral("calibWindowS"));
    window_->setRange(kMinWindowS, kMaxWindowS);
    window_->setSuffix(tr(" 秒"));
    spread_ = new QDoubleSpinBox(this);
    spread_->setObjectName(QStringLiteral("calibSpread"));
    tolerance_ = new QDoubleSpinBox(this);
    tolerance_->setObjectName(QStringLiteral("calibTolerance"));
    for (QDoubleSpinBox* box : {spread_, tolerance_}) {
        box->setDecimals(1);
        box->setSingleStep(kTenth);
        box->setRange(0, kMaxSettingTenths * kTenth);
        box->setSuffix(QStringLiteral(" °C"));
    }
    tolerance_->setMinimum(kTenth);
    const CalibSettings s = LoadSettings();
    window_->setValue(s.stability.windowMs / 1000);
    spread_->setValue(s.stability.spreadTenths * kTenth);
    tolerance_->setValue(s.toleranceTenths * kTenth);
    auto* rules = new QFormLayout;
    rules->addRow(tr("稳定窗口"), window_);
    rules->addRow(tr("最大波动"), spread_);
    rules->addRow(tr("合格容差 ±"), tolerance_);
    auto* rulesBox = new QGroupBox(tr("稳定与合格"), this);
    rulesBox->setLayout(rules);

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
    auto* peopleBox = new QGroupBox(tr("证书"), this);
    peopleBox->setLayout(people);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("calibStatus"));
    status_->setWordWrap(true);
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
    lower->addWidget(rulesBox);
    lower->addWidget(peopleBox, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(restart_);
    buttons->addStretch();
    buttons->addWidget(compute_);
    buttons->addWidget(write_);
    buttons->addWidget(save_);
    // The whole of it scrolls: beside the main window on a small screen it
    // is shrunk to the room there rather than laid over the port panel.
    auto* content = new QWidget;
    auto* all = new QVBoxLayout(content);
    all->addWidget(module_);
    all->addLayout(grid);
    all->addLayout(lower);
    all->addWidget(status_);
    all->addStretch();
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
    scroll->setMinimumSize(
        grid->minimumSize().width() + m.left() + m.right() + bar,
        module_->sizeHint().height() + all->spacing() + grid->minimumSize().height() + m.top() + m.bottom() + bar);
}

void CalibWindow::ConnectSignals() {
    connect(&procedure_, &Calibration::Polled, this, &CalibWindow::Refresh);
    connect(&procedure_, &Calibration::PhaseChanged, this, &CalibWindow::OnPhase);
    connect(&procedure_, &Calibration::Problem, this, &CalibWindow::OnProblem);
    for (QLineEdit* box : references_) connect(box, &QLineEdit::textChanged, this, &CalibWindow::ReferencesEdited);
    connect(window_, &QSpinBox::valueChanged, this, &CalibWindow::SettingsEdited);
    connect(spread_, &QDoubleSpinBox::valueChanged, this, &CalibWindow::SettingsEdited);
    connect(tolerance_, &QDoubleSpinBox::valueChanged, this, &CalibWindow::SettingsEdited);
    for (QLineEdit* box : {technician_, instrument_, instrumentCertificate_, ambient_})
        connect(box, &QLineEdit::editingFinished, this, [this] { SaveAttestation(Typed()); });
    connect(restart_, &QPushButton::clicked, this, &CalibWindow::Restart);
    connect(compute_, &QPushButton::clicked, this, &CalibWindow::Compute);
    connect(write_, &QPushButton::clicked, this, &CalibWindow::Write);
    connect(save_, &QPushButton::clicked, this, &CalibWindow::SaveCertificate);
}

void CalibWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (procedure_.CurrentPhase() == Calibration::Phase::Idle) Restart();
}

void CalibWindow::hideEvent(QHideEvent* event) {
    // Leaving the window mid-way writes nothing and gives the line back. A
    // window minimised (the system hides it) keeps its calibration going.
    if (!event->spontaneous()) procedure_.Stop();
    QWidget::hideEvent(event);
}

void CalibWindow::Restart() {
    problem_.clear();
    const auto station = station_ ? station_() : std::nullopt;
    if (!station) {
        procedure_.Stop();
        OnProblem(tr("主窗口的地址无效, 请先填写模块地址"));
        return;
    }
    QString why;
    ReferencesEdited();
    if (!procedure_.Start(*station, why)) OnProblem(why);
    Refresh();
}

bool CalibWindow::ReadReferences(std::array<std::optional<std::int16_t>, 4>& out, QString& why) const {
    out = {};
    for (int ch = 0; ch < kv27::kChannelCount; ++ch) {
        const QString text = references_[static_cast<std::size_t>(ch)]->text().trimmed();
        if (text.isEmpty()) continue;
        const auto tenths = kv27::ReadReference(text.toStdString());
        if (!tenths) {
            why = tr("通道%1的参考温度无效: 请输入 °C, 最多一位小数, 如 25.0").arg(ch + 1);
            return false;
        }
        out[static_cast<std::size_t>(ch)] = tenths;
    }
    return true;
}

void CalibWindow::ReferencesEdited() {
    std::array<std::optional<std::int16_t>, 4> refs{};
    QString why;
    referenceProblem_.clear();
    if (!ReadReferences(refs, why)) {
        referenceProblem_ = why;
        // No channel is judged against a reference the user is still typing.
        refs = {};
    }
    procedure_.SetReferences(refs);
    Refresh();
}

void CalibWindow::SettingsEdited() {
    CalibSettings s = procedure_.Settings();
    s.stability.windowMs = window_->value() * 1000;
    s.stability.spreadTenths = static_cast<int>(std::lround(spread_->value() * 10));
    s.toleranceTenths = static_cast<int>(std::lround(tolerance_->value() * 10));
    procedure_.SetSettings(s);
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
    procedure_.Compute();
    Refresh();
}

void CalibWindow::Write() {
    problem_.clear();
    procedure_.Write();
    Refresh();
}

void CalibWindow::OnPhase(Calibration::Phase phase) {
    if (phase == Calibration::Phase::Computed) {
        // After the handler: the procedure is still answering the module.
        QTimer::singleShot(0, this, &CalibWindow::TellRefused);
    }
    Refresh();
}

void CalibWindow::TellRefused() {
    QStringList lines;
    const auto& proposals = procedure_.Proposals();
    for (int ch = 0; ch < kv27::kChannelCount; ++ch) {
        const ChannelProposal& p = proposals[static_cast<std::size_t>(ch)];
        if (p.verdict == Verdict::OutOfRange)
            lines << tr("通道%1: 建议偏移 %2 °C 被拒绝. %3")
                         .arg(ch + 1)
                         .arg(Degrees(p.proposedTenths))
                         .arg(VerdictText(p.verdict));
    }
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

void CalibWindow::Refresh() {
    using Phase = Calibration::Phase;
    const Phase phase = procedure_.CurrentPhase();
    const CalibrationRecord& record = procedure_.Record();
    const bool running = phase != Phase::Idle && phase != Phase::Starting;
    module_->setText(phase == Phase::Idle || phase == Phase::Starting ? tr("模块: -")
                                                                      : tr("模块 ID %1, 站 %2, %3, %4, %5")
                                                                            .arg(record.moduleId)
                                                                            .arg(record.station)
                                                                            .arg(record.port)
                                                                            .arg(record.baud)
                                                                            .arg(record.lineSettings));
    const bool computed =
        phase == Phase::Computed || phase == Phase::Writing || phase == Phase::AsLeft || phase == Phase::Done;
    for (int ch = 0; ch < kv27::kChannelCount; ++ch) {
        const auto i = static_cast<std::size_t>(ch);
        const StabilityState s = procedure_.Channel(ch);
        const ChannelRecord& c = record.channels[i];
        const ChannelProposal& p = procedure_.Proposals()[i];
        SetCell(ch, kReading,
                !running       ? QString()
                : s.inError    ? tr("错误")
                : s.lastTenths ? Degrees(*s.lastTenths)
                               : QString());
        SetCell(ch, kMean, running ? Mean(s.meanTenths) : QString());
        SetCell(ch, kSpread, running ? SpreadAgainstLimit(s, procedure_.Settings().stability) : QString());
        SetCell(ch, kStable, !running ? QString() : s.stable ? tr("稳定") : tr("等待"));
        const bool in = computed && c.referenceTenths;
        SetCell(ch, kError, in ? Mean(c.asFoundErrorTenths) : QString());
        SetCell(ch, kOffset, in ? Degrees(c.offsetBeforeTenths) : QString());
        QString proposed;
        if (in && p.verdict == Verdict::Proposed) proposed = Degrees(p.proposedTenths);
        if (in && p.verdict == Verdict::OutOfRange) proposed = tr("%1 (拒绝)").arg(Degrees(p.proposedTenths));
        SetCell(ch, kProposed, proposed);
        SetCell(ch, kOffsetAfter, in && c.offsetAfterTenths ? Degrees(*c.offsetAfterTenths) : QString());
        SetCell(ch, kAsLeft,
                in && c.asLeftTenths && c.asLeftErrorTenths
                    ? QStringLiteral("%1 (%2)").arg(MeanDegrees(*c.asLeftTenths), MeanDegrees(*c.asLeftErrorTenths))
                    : QString());
        SetCell(ch, kResult, phase == Phase::Done && c.referenceTenths ? OutcomeText(c.outcome) : QString());
        cells_[i][kProposed]->setToolTip(in && p.verdict != Verdict::Proposed ? VerdictText(p.verdict) : QString());
    }

    QString hint;
    switch (phase) {
        case Phase::Idle: hint = tr("校准未运行"); break;
        case Phase::Starting: hint = tr("正在读取模块 ID..."); break;
        case Phase::AsFound:
            hint = procedure_.AllStable() ? tr("参与的通道都已稳定: 可以计算") : tr("填写参考温度, 等待参与的通道稳定");
            break;
        case Phase::Computed: hint = tr("检查建议偏移; 按写入才会修改模块"); break;
        case Phase::Writing: hint = tr("正在写入并读回偏移..."); break;
        case Phase::AsLeft: hint = tr("偏移已写入, 等待读数再次稳定"); break;
        case Phase::Done:
            hint = record.Passed() ? tr("校准完成: 合格. 可以保存证书") : tr("校准完成: 不合格. 可以保存证书");
            break;
    }
    QStringList lines;
    for (const QString& line : {referenceProblem_, problem_, hint})
        if (!line.isEmpty()) lines << line;
    if (phase == Phase::AsFound || phase == Phase::AsLeft) {
        const StabilitySettings& stability = procedure_.Settings().stability;
        for (int ch = 0; ch < kv27::kChannelCount; ++ch) {
            const StabilityState s = procedure_.Channel(ch);
            if (procedure_.Chosen(ch) && Stuck(s, stability)) lines << StuckText(ch, s, stability);
        }
    }
    status_->setText(lines.join(QLatin1Char('\n')));
    const bool before =
        phase == Phase::Idle || phase == Phase::Starting || phase == Phase::AsFound || phase == Phase::Computed;
    for (QLineEdit* box : references_) box->setEnabled(before);
    compute_->setEnabled(procedure_.CanCompute());
    write_->setEnabled(procedure_.CanWrite());
    save_->setEnabled(phase == Phase::Done);
}

QString CalibWindow::SaveCertificate() {
    if (procedure_.CurrentPhase() != Calibration::Phase::Done) return {};
    const Attestation typed = Typed();
    SaveAttestation(typed);
    procedure_.SetAttestation(typed);
    const CalibrationRecord& record = procedure_.Record();
    QString folder = LoadFolder();
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    const QString suggested = QDir(folder).filePath(CertificateBaseName(record) + QStringLiteral(".pdf"));
    const QString pdf = platform::SaveFileName(this, tr("保存证书"), suggested, tr("PDF 文件 (*.pdf)"));
    if (pdf.isEmpty()) return {};
    const QFileInfo info(pdf);
    QString error;
    if (!WriteCertificatePdf(record, pdf, error)) {
        platform::MessageBox(tr("证书没有保存: %1").arg(error), platform::MsgIcon::Information);
        return {};
    }
    if (!WriteCertificateCsv(record, CsvPathBeside(pdf), error)) {
        platform::MessageBox(tr("证书已保存, 但 CSV 没有保存: %1").arg(error), platform::MsgIcon::Information);
        return pdf;
    }
    SaveFolder(info.absolutePath());
    problem_ = tr("证书已保存: %1").arg(QDir::toNativeSeparators(pdf));
    Refresh();
    return pdf;
}

}  // namespace calib
