/*
 * Runs a watch of stations and shows it: builds the rows of controls, the chart and the status
 * lines, hands the typed stations and interval to TrendWatch::Start, and feeds the chart and the
 * counts from the watch's Started, SampleAdded and Stopped signals. What is shown is either the
 * live run in the watch or a log read from disk, held in opened_; Shown picks between them, and
 * OnStarted drops the log again. Opening a log is refused while watching, and the inputs are
 * locked by SetRunning for as long as a run lasts. The echo choice and the log folder persist
 * under the application's name in the Trend section.
 */
#include "TrendWindow.h"

#include "TrendChart.h"
#include "protocol/StationList.h"
#include "trend/TrendWatch.h"
#include "platform/FileDialog.h"
#include "platform/LocalTime.h"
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
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace trend {
namespace {

// Echo is stored as "1" or "0"; Folder holds a directory path.
const QString kSection = QStringLiteral("Trend");
const QString kEchoKey = QStringLiteral("Echo");
const QString kFolderKey = QStringLiteral("Folder");

constexpr int kInitialWidth = 900;
constexpr int kInitialHeight = 560;
// Index 1 selects the 600-second entry of kSpans, the same span TrendChart starts with.
constexpr int kSpanDefaultIndex = 1;
constexpr int kStationsRoom = 36;  // the frame and the clear button
constexpr int kChartMinHeight = 320;

// A choice in the span list; QT_TRANSLATE_NOOP only marks the caption in the TrendWindow context,
// so tr(s.caption) in Build can translate it later.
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
    // Returns fallback when nothing was saved under the key.
    return platform::SettingsStore::GetSetting(QCoreApplication::applicationName(), kSection, key, fallback);
}
void Remember(const QString& key, const QString& value) {
    platform::SettingsStore::SaveSetting(QCoreApplication::applicationName(), kSection, key, value);
}

// Why a typed list of stations is refused, in the installed language.
QString StationListProblem(const kv27::StationListParse& p) {
    const QString piece = QString::fromStdString(p.piece);
    // None and Empty give no text, so a caller that shows the result leaves the status line blank.
    switch (p.error) {
        case kv27::StationListError::None:
        case kv27::StationListError::Empty: return {};
        case kv27::StationListError::NotANumber:
            return TrendWindow::tr("站点: \"%1\" 不是站地址或范围 (如 1,7,42 或 1-8)").arg(piece);
        case kv27::StationListError::OutOfRange:
            return TrendWindow::tr("站点: %1 超出 %2 到 %3")
                .arg(piece)
                .arg(kv27::kFirstStation)
                .arg(kv27::kLastStation);
        case kv27::StationListError::Backwards: return TrendWindow::tr("站点: 范围 %1 应从小到大").arg(piece);
        case kv27::StationListError::TooMany:
            return TrendWindow::tr("站点: 最多同时监视 %1 个站点").arg(static_cast<int>(kv27::kMaxWatchedStations));
    }
    // Reached only for a value outside the listed errors.
    return {};
}

}  // namespace

// Qt::Window makes this a top-level window even with a parent. Build must come before
// ConnectSignals, which connects the widgets it creates; SetRunning(false) then sets the idle
// enables and ShowCounts fills the counts from the watch.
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

// The saved folder, else the Documents location, else the home folder when the platform reports no
// Documents location.
QString TrendWindow::LogFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return Setting(kFolderKey, documents.isEmpty() ? QDir::homePath() : documents);
}

// The stations to watch, typed as a list; empty: the main window's address.
QLineEdit* TrendWindow::MakeStationsBox() {
    auto* box = new QLineEdit;
    box->setPlaceholderText(tr("主窗口的地址"));
    box->setToolTip(
        tr("最多 %1 个站点, 如 1,7,42 或 1-8; 空: 主窗口的地址").arg(static_cast<int>(kv27::kMaxWatchedStations)));
    box->setClearButtonEnabled(true);
    // Room for a list as long as a typical one: 1-8,10,12,42.
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("1-8,10,12,42,247")) + kStationsRoom);
    return box;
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
    // Only a saved "1" ticks the box; a missing or other value leaves it clear.
    echo_->setChecked(Setting(kEchoKey, QStringLiteral("0")) == QLatin1String("1"));
    span_ = new QComboBox;
    // Each item carries its span in seconds as data, read back by the handler in ConnectSignals.
    for (const Span& s : kSpans) span_->addItem(tr(s.caption), s.seconds);
    span_->setCurrentIndex(kSpanDefaultIndex);
    follow_ = new QPushButton(tr("跟随最新"));
    picture_ = new QPushButton(tr("保存图片"));
    folder_ = new QPushButton(tr("日志文件夹..."));
    openLog_ = new QPushButton(tr("打开日志..."));
    stations_ = MakeStationsBox();
    // Found by name, whatever the language.
    start_->setObjectName(QStringLiteral("cmdStartTrend"));
    stop_->setObjectName(QStringLiteral("cmdStopTrend"));
    follow_->setObjectName(QStringLiteral("cmdFollow"));
    picture_->setObjectName(QStringLiteral("cmdSavePicture"));
    folder_->setObjectName(QStringLiteral("cmdLogFolder"));
    openLog_->setObjectName(QStringLiteral("cmdOpenLog"));
    stations_->setObjectName(QStringLiteral("txtStations"));
    chart_ = new TrendChart;
    state_ = new QLabel;
    counts_ = new QLabel;
    logPath_ = new QLabel;
    logPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    state_->setWordWrap(true);

    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(tr("站点")));
    controls->addWidget(stations_);
    controls->addWidget(start_);
    controls->addWidget(stop_);
    controls->addWidget(new QLabel(tr("间隔")));
    controls->addWidget(interval_);
    controls->addWidget(echo_);
    controls->addStretch();
    // What is shown on a row of its own: in one row with the run's controls
    // the window is too wide to stand beside the main window on a 1280 screen.
    auto* view = new QHBoxLayout;
    view->addWidget(new QLabel(tr("显示")));
    view->addWidget(span_);
    view->addWidget(follow_);
    view->addWidget(picture_);
    view->addStretch();

    auto* status = new QHBoxLayout;
    status->addWidget(state_, 1);
    status->addWidget(counts_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addLayout(view);
    // Readings a tenth of the scale apart stay apart, with the legend below.
    chart_->setMinimumHeight(kChartMinHeight);
    layout->addWidget(chart_, 1);
    layout->addLayout(status);
    // The log's buttons beside its name: the row above keeps to the width
    // the window opens at.
    auto* logs = new QHBoxLayout;
    logs->addWidget(logPath_, 1);
    logs->addWidget(folder_);
    logs->addWidget(openLog_);
    layout->addLayout(logs);
    // Needed because setCurrentIndex above ran before ConnectSignals connected
    // currentIndexChanged, so the chart was never told the default span.
    chart_->SetSpan(kSpans[kSpanDefaultIndex].seconds);
    // "开始" keeps the focus it had before the stations came first in the row.
    start_->setFocus();
}

void TrendWindow::ConnectSignals() {
    connect(start_, &QPushButton::clicked, this, &TrendWindow::StartWatching);
    // The lambda's context is the watch, so the connection goes when the watch does.
    connect(stop_, &QPushButton::clicked, &watch_, [this] { watch_.Stop(); });
    connect(echo_, &QCheckBox::toggled, this, [this](bool on) {
        watch_.SetEcho(on);
        Remember(kEchoKey, on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    connect(span_, &QComboBox::currentIndexChanged, this,
            [this](int i) { chart_->SetSpan(span_->itemData(i).toDouble()); });
    connect(follow_, &QPushButton::clicked, this, [this] { chart_->Follow(true); });
    // The follow button is usable only while the chart is not following the newest samples.
    connect(chart_, &TrendChart::FollowingChanged, this, [this](bool on) { follow_->setEnabled(!on); });
    connect(picture_, &QPushButton::clicked, this, &TrendWindow::AskForPicture);
    connect(folder_, &QPushButton::clicked, this, &TrendWindow::ChooseFolder);
    connect(openLog_, &QPushButton::clicked, this, &TrendWindow::AskForLog);
    connect(&watch_, &TrendWatch::Started, this, &TrendWindow::OnStarted);
    connect(&watch_, &TrendWatch::SampleAdded, this, &TrendWindow::OnSample);
    connect(&watch_, &TrendWatch::Stopped, this, &TrendWindow::OnStopped);
    // The signal fires only on a change, so the starting state is set here.
    follow_->setEnabled(!chart_->Following());
}

// Returns no list, without setting a message, when nothing is typed and there is no address source
// or it gives no address; a list that fails to parse puts its problem in the status line.
std::optional<std::vector<std::uint8_t>> TrendWindow::StationsToWatch() {
    const QString typed = stations_->text().trimmed();
    if (typed.isEmpty()) {
        const std::optional<std::uint8_t> address = address_ ? address_() : std::nullopt;
        if (!address) return std::nullopt;
        return std::vector{*address};
    }
    const kv27::StationListParse parsed = kv27::ParseStationList(typed.toStdString());
    if (parsed.error != kv27::StationListError::None) {
        state_->setText(StationListProblem(parsed));
        return std::nullopt;
    }
    return parsed.stations;
}

void TrendWindow::StartWatching() {
    const std::optional<std::vector<std::uint8_t>> stations = StationsToWatch();
    if (!stations) return;
    // The spin box keeps one decimal, so 1.5 s becomes 1500 ms; ChooseInterval weighs it against
    // the time a round over this many stations needs at the watch's cycle time.
    const int requested = static_cast<int>(std::lround(interval_->value() * 1000));
    const IntervalChoice choice = ChooseInterval(requested, RoundMs(watch_.CycleMs(), stations->size()));
    QString error;
    // The first station, the chosen interval, the log folder, the echo tick and the whole list; a
    // refusal leaves its reason in the status line and nothing else changes.
    if (!watch_.Start({stations->front(), choice.ms, LogFolder(), echo_->isChecked(), *stations}, error)) {
        state_->setText(error);
        return;
    }
    // Only after a successful start: the spin box shows the raised interval and the status
    // explains why, worded for one station or for several.
    if (choice.raised) {
        interval_->setValue(choice.ms / 1000.0);
        if (stations->size() == 1)
            state_->setText(tr("监视中 (站地址 %1). 间隔不能短于一次通信在当前波特率下所需的 %2 秒, 已设为 %2 秒")
                                .arg(stations->front())
                                .arg(choice.ms / 1000.0, 0, 'f', 1));
        else
            state_->setText(
                tr("监视中 (%1 个站点). 间隔不能短于一轮 %1 个站点的通信在当前波特率下所需的 %2 秒, 已设为 %2 秒")
                    .arg(stations->size())
                    .arg(choice.ms / 1000.0, 0, 'f', 1));
    }
}

// The typed list and the new stations are joined, written back as text and parsed again, so a join
// that breaks a rule of the list, such as going over the number allowed, is reported and the box
// is left as it was.
void TrendWindow::AddStations(const std::vector<std::uint8_t>& stations) {
    std::vector<std::uint8_t> all;
    const QString typed = stations_->text().trimmed();
    if (!typed.isEmpty()) {
        const kv27::StationListParse parsed = kv27::ParseStationList(typed.toStdString());
        // What is typed wrongly stays for the user to mend, not overwritten.
        if (parsed.error != kv27::StationListError::None) {
            state_->setText(StationListProblem(parsed));
            return;
        }
        all = parsed.stations;
    }
    all.insert(all.end(), stations.begin(), stations.end());
    const std::string text = kv27::StationListText(all);
    const kv27::StationListParse check = kv27::ParseStationList(text);
    if (check.error != kv27::StationListError::None) {
        state_->setText(StationListProblem(check));
        return;
    }
    stations_->setText(QString::fromStdString(text));
    // A running watch keeps its stations, so the user is told the added ones join at the next
    // start.
    if (watch_.Watching()) state_->setText(tr("站点 %1 将在下次开始时加入").arg(stations_->text()));
}

QString TrendWindow::StationsText() const { return stations_->text(); }

// A log opened from disk takes precedence over the watch's live samples.
const RunSamples& TrendWindow::Shown() const { return opened_ ? opened_->samples : watch_.Stations(); }

void TrendWindow::AskForLog() {
    const QString path =
        platform::OpenFileName(this, tr("打开日志"), LogFolder(), tr("实时曲线日志 (*.csv);;所有文件 (*)"));
    if (!path.isEmpty()) OpenLog(path);
}

// The log is read into a fresh result first, so a failed read leaves the chart and any log already
// shown untouched.
bool TrendWindow::OpenLog(const QString& path) {
    if (watch_.Watching()) return false;
    auto read = std::make_unique<LogReader::Result>();
    QString error;
    if (!LogReader::Read(path, *read, error)) {
        state_->setText(error);
        return false;
    }
    // The chart is cleared before opened_ is replaced, because it keeps pointers to the stores of
    // the samples opened_ owns.
    chart_->Clear();
    opened_ = std::move(read);
    chart_->Update(opened_->samples);
    // A past run is looked at whole.
    span_->setCurrentIndex(static_cast<int>(kSpans.size()) - 1);
    chart_->Follow(true);
    QString said = tr("日志 %1: %2 行, %3 个站点")
                       .arg(QDir::toNativeSeparators(path))
                       .arg(opened_->lines)
                       .arg(opened_->samples.Count());
    if (opened_->skipped)
        said += QStringLiteral("; ") +
                tr("%1 行无法识别, 已跳过 (第一个在第 %2 行)").arg(opened_->skipped).arg(opened_->firstSkipped);
    state_->setText(said);
    logPath_->setText(tr("日志: %1").arg(QDir::toNativeSeparators(path)));
    ShowCounts();
    return true;
}

void TrendWindow::OnStarted() {
    // As in OpenLog, the chart lets go of the old stores before the log that owns them is dropped.
    chart_->Clear();
    opened_.reset();
    chart_->Follow(true);
    SetRunning(true);
    state_->setText(tr("监视中, 每 %1 秒一次").arg(watch_.IntervalMs() / 1000.0, 0, 'f', 1));
    logPath_->setText(tr("日志: %1").arg(QDir::toNativeSeparators(watch_.LogPath())));
    ShowCounts();
}

void TrendWindow::OnSample() {
    // The chart draws only the samples it has not drawn yet, so passing the whole run on every
    // sample is cheap.
    chart_->Update(watch_.Stations());
    ShowCounts();
}

void TrendWindow::OnStopped(const QString& why) {
    SetRunning(false);
    state_->setText(why);
    ShowCounts();
}

void TrendWindow::ShowCounts() {
    const RunSamples& s = Shown();
    // Held polls are taken out of the sample count and shown on their own below.
    QString counts = tr("采样 %1   无应答 %2").arg(s.Samples() - s.Held()).arg(s.Missed());
    // Polls another user kept off the line (a scan, detection) are no loss
    // of the module's: said apart, and only once there were any.
    if (s.Held() > 0) counts += QStringLiteral("   ") + tr("线路占用 %1").arg(s.Held());
    counts_->setText(counts);
}

// Stop is usable only during a run; the stations, interval, log folder and log opening are locked
// for its length.
void TrendWindow::SetRunning(bool on) {
    start_->setEnabled(!on);
    stop_->setEnabled(on);
    interval_->setEnabled(!on);
    folder_->setEnabled(!on);
    openLog_->setEnabled(!on);
    stations_->setEnabled(!on);
}

QString TrendWindow::Status() const { return state_->text(); }

void TrendWindow::closeEvent(QCloseEvent* event) {
    // A running watch is stopped with the closing of the window as its reason before the close
    // goes on.
    if (watch_.Watching()) watch_.Stop(TrendWatch::WindowClosed());
    QWidget::closeEvent(event);
}

void TrendWindow::ChooseFolder() {
    // A cancelled dialog returns an empty path and leaves the saved folder as it was.
    const QString chosen = QFileDialog::getExistingDirectory(this, tr("日志文件夹"), LogFolder());
    if (!chosen.isEmpty()) Remember(kFolderKey, chosen);
}

void TrendWindow::AskForPicture() {
    // The suggested name sits in the log folder and carries a stamp of the current local time.
    const QString suggested =
        QDir(LogFolder())
            .filePath(QStringLiteral("kv27-trend-%1.png").arg(platform::FileStamp(QDateTime::currentDateTime())));
    const QString path = QFileDialog::getSaveFileName(this, tr("保存图片"), suggested, QStringLiteral("PNG (*.png)"));
    if (!path.isEmpty()) SavePicture(path);
}

void TrendWindow::SavePicture(const QString& path) {
    // Only a failure is reported; a successful save leaves the status line as it was.
    if (!chart_->SavePng(path)) state_->setText(tr("无法保存图片 %1").arg(QDir::toNativeSeparators(path)));
}

}  // namespace trend
