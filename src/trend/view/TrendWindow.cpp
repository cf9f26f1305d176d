#include "TrendWindow.h"

#include "TrendChart.h"
#include "trend/TrendWatch.h"
#include "platform/WindowPlacement.h"
#include "platform/SettingsStore.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace trend {
namespace {

const QString kSection = QStringLiteral("Trend");
const QString kEchoKey = QStringLiteral("Echo");
const QString kFolderKey = QStringLiteral("Folder");

constexpr int kInitialWidth = 900;
constexpr int kInitialHeight = 560;
constexpr int kSpanDefaultIndex = 1;

struct Span {
    const char* caption;  // translated when the list is filled
    double seconds;       // 0: the whole run
};
// clang-format off
constexpr std::array<Span, 5> kSpans = {{
    {QT_TRANSLATE_NOOP("trend::TrendWindow", "最近 1 分钟"), 60},
    {QT_TRANSLATE_NOOP("trend::TrendWindow", "最近 10 分钟"), 600},
    {QT_TRANSLATE_NOOP("trend::TrendWindow", "最近 1 小时"), 3600},
    {QT_TRANSLATE_NOOP("trend::TrendWindow", "最近 24 小时"), 86400},
    {QT_TRANSLATE_NOOP("trend::TrendWindow", "全部"), 0},
}};
// clang-format on

QString Setting(const QString& key, const QString& fallback) {
    return platform::SettingsStore::GetSetting(QCoreApplication::applicationName(), kSection, key, fallback);
}
void Remember(const QString& key, const QString& value) {
    platform::SettingsStore::SaveSetting(QCoreApplication::applicationName(), kSection, key, value);
}

}  // namespace

TrendWindow::TrendWindow(TrendWatch& watch, AddressSource address, QWidget* parent)
    : QWidget(parent, Qt::Window), watch_(watch), address_(std::move(address)) {
    setWindowTitle(tr("实时曲线"));
    resize(kInitialWidth, kInitialHeight);
    // Beside the main window, or where the user last left it.
    if (parent) platform::WindowPlacement::Install(*this, *parent, QStringLiteral("Trend"));
    Build();
    ConnectSignals();
    SetRunning(false);
    ShowCounts();
}

QString TrendWindow::LogFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return Setting(kFolderKey, documents.isEmpty() ? QDir::homePath() : documents);
}

void TrendWindow::Build() {
    start_ = new QPushButton(tr("开始"));
    stop_ = new QPushButton(tr("停止"));
    interval_ = new QDoubleSpinBox;
    interval_->setDecimals(1);
    interval_->setRange(0.1, kMaxIntervalSeconds);
    interval_->setSingleStep(0.1);
    interval_->setSuffix(QLatin1Char(' ') + tr("秒"));
    interval_->setValue(kDefaultIntervalSeconds);
    echo_ = new QCheckBox(tr("在监视框显示"));
    echo_->setChecked(Setting(kEchoKey, QStringLiteral("0")) == QLatin1String("1"));
    span_ = new QComboBox;
    for (const Span& s : kSpans) span_->addItem(tr(s.caption), s.seconds);
    span_->setCurrentIndex(kSpanDefaultIndex);
    follow_ = new QPushButton(tr("跟随最新"));
    picture_ = new QPushButton(tr("保存图片"));
    folder_ = new QPushButton(tr("日志文件夹..."));
    // Found by name, whatever the language.
    start_->setObjectName(QStringLiteral("cmdStartTrend"));
    stop_->setObjectName(QStringLiteral("cmdStopTrend"));
    follow_->setObjectName(QStringLiteral("cmdFollow"));
    picture_->setObjectName(QStringLiteral("cmdSavePicture"));
    folder_->setObjectName(QStringLiteral("cmdLogFolder"));
    chart_ = new TrendChart;
    state_ = new QLabel;
    counts_ = new QLabel;
    logPath_ = new QLabel;
    logPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    state_->setWordWrap(true);

    auto* controls = new QHBoxLayout;
    controls->addWidget(start_);
    controls->addWidget(stop_);
    controls->addWidget(new QLabel(tr("间隔")));
    controls->addWidget(interval_);
    controls->addWidget(echo_);
    controls->addStretch();
    controls->addWidget(new QLabel(tr("显示")));
    controls->addWidget(span_);
    controls->addWidget(follow_);
    controls->addWidget(picture_);
    controls->addWidget(folder_);

    auto* status = new QHBoxLayout;
    status->addWidget(state_, 1);
    status->addWidget(counts_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(chart_, 1);
    layout->addLayout(status);
    layout->addWidget(logPath_);
    chart_->SetSpan(kSpans[kSpanDefaultIndex].seconds);
}

void TrendWindow::ConnectSignals() {
    connect(start_, &QPushButton::clicked, this, &TrendWindow::StartWatching);
    connect(stop_, &QPushButton::clicked, &watch_, [this] { watch_.Stop(); });
    connect(echo_, &QCheckBox::toggled, this, [this](bool on) {
        watch_.SetEcho(on);
        Remember(kEchoKey, on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    connect(span_, &QComboBox::currentIndexChanged, this,
            [this](int i) { chart_->SetSpan(span_->itemData(i).toDouble()); });
    connect(follow_, &QPushButton::clicked, this, [this] { chart_->Follow(true); });
    connect(chart_, &TrendChart::FollowingChanged, this, [this](bool on) { follow_->setEnabled(!on); });
    connect(picture_, &QPushButton::clicked, this, &TrendWindow::AskForPicture);
    connect(folder_, &QPushButton::clicked, this, &TrendWindow::ChooseFolder);
    connect(&watch_, &TrendWatch::Started, this, &TrendWindow::OnStarted);
    connect(&watch_, &TrendWatch::SampleAdded, this, &TrendWindow::OnSample);
    connect(&watch_, &TrendWatch::Stopped, this, &TrendWindow::OnStopped);
    follow_->setEnabled(!chart_->Following());
}

void TrendWindow::StartWatching() {
    const std::optional<std::uint8_t> address = address_ ? address_() : std::nullopt;
    if (!address) return;
    const int requested = static_cast<int>(std::lround(interval_->value() * 1000));
    const IntervalChoice choice = ChooseInterval(requested, watch_.CycleMs());
    QString error;
    if (!watch_.Start({*address, choice.ms, LogFolder(), echo_->isChecked()}, error)) {
        state_->setText(error);
        return;
    }
    if (choice.raised) {
        interval_->setValue(choice.ms / 1000.0);
        state_->setText(tr("监视中 (站地址 %1). 间隔不能短于一次通信在当前波特率下所需的 %2 秒, 已设为 %2 秒")
                            .arg(*address)
                            .arg(choice.ms / 1000.0, 0, 'f', 1));
    }
}

void TrendWindow::OnStarted() {
    chart_->Clear();
    chart_->Follow(true);
    SetRunning(true);
    state_->setText(tr("监视中, 每 %1 秒一次").arg(watch_.IntervalMs() / 1000.0, 0, 'f', 1));
    logPath_->setText(tr("日志: %1").arg(QDir::toNativeSeparators(watch_.LogPath())));
    ShowCounts();
}

void TrendWindow::OnSample() {
    chart_->Update(watch_.Samples());
    ShowCounts();
}

void TrendWindow::OnStopped(const QString& why) {
    SetRunning(false);
    state_->setText(why);
    ShowCounts();
}

void TrendWindow::ShowCounts() {
    const SampleStore& s = watch_.Samples();
    QString counts = tr("采样 %1   无应答 %2").arg(s.Size() - s.Held()).arg(s.Missed());
    // Polls another user kept off the line (a scan, detection) are no loss
    // of the module's: said apart, and only once there were any.
    if (s.Held() > 0) counts += QStringLiteral("   ") + tr("线路占用 %1").arg(s.Held());
    counts_->setText(counts);
}

void TrendWindow::SetRunning(bool on) {
    start_->setEnabled(!on);
    stop_->setEnabled(on);
    interval_->setEnabled(!on);
    folder_->setEnabled(!on);
}

QString TrendWindow::Status() const { return state_->text(); }

void TrendWindow::closeEvent(QCloseEvent* event) {
    if (watch_.Watching()) watch_.Stop(TrendWatch::WindowClosed());
    QWidget::closeEvent(event);
}

void TrendWindow::ChooseFolder() {
    const QString chosen = QFileDialog::getExistingDirectory(this, tr("日志文件夹"), LogFolder());
    if (!chosen.isEmpty()) Remember(kFolderKey, chosen);
}

void TrendWindow::AskForPicture() {
    const QString suggested =
        QDir(LogFolder())
            .filePath(QStringLiteral("kv27-trend-%1.png")
                          .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    const QString path = QFileDialog::getSaveFileName(this, tr("保存图片"), suggested, QStringLiteral("PNG (*.png)"));
    if (!path.isEmpty()) SavePicture(path);
}

void TrendWindow::SavePicture(const QString& path) {
    if (!chart_->SavePng(path)) state_->setText(tr("无法保存图片 %1").arg(QDir::toNativeSeparators(path)));
}

}  // namespace trend
