#include "TrendChart.h"

#include <qcustomplot.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace trend {
namespace {

constexpr std::array<Qt::GlobalColor, trend::kChannels> kColours = {Qt::red, Qt::blue, Qt::darkGreen, Qt::magenta};
constexpr double kLineWidth = 1;
// A station's line style: its dashes and gaps in line widths, solid first.
// Sixteen that stay apart from one another at a glance.
// clang-format off
const std::array<QVector<qreal>, 16> kDashes = {{
    {},            {6, 3},        {2, 2},           {8, 3, 2, 3},
    {12, 4},       {1, 3},        {8, 2, 2, 2, 2, 2}, {4, 6},
    {16, 3, 3, 3}, {3, 3, 1, 3},  {10, 2},          {2, 6},
    {14, 2, 2, 2, 2, 2, 2, 2},    {5, 2, 1, 2, 1, 2}, {20, 5}, {1, 1},
}};
// clang-format on
// The value axis keeps a margin around the lines and never shrinks below a
// tenth of a degree, so a steady channel is not drawn as noise.
constexpr double kValueMargin = 0.05;
constexpr double kMinValueSpan = 0.5;
// Until the run is as long as the span, the view spans the run, no shorter
// than this.
constexpr double kMinViewSeconds = 1;
constexpr int kLegendColumns = 2;
// The legend's row takes only the height it needs.
constexpr double kLegendRowStretch = 0.001;
// The legend of several stations beside the chart: wide enough for a
// curve's four figures at their widest, with the tick, the indent and the
// line's sample before them.
constexpr double kWidestValue = -123.4;
constexpr int kLegendRoom = 96;
constexpr QSize kSwatch{28, 10};
constexpr int kChannelRole = Qt::UserRole;
constexpr int kAddressRole = Qt::UserRole + 1;

// Below this many samples in view per pixel of the chart's width, the
// samples themselves are drawn; above it, runs of them, at least one run per
// two pixels.
constexpr std::size_t kSamplesPerPixel = 16;
constexpr double kGap = std::numeric_limits<double>::quiet_NaN();

QString Degrees(double v) { return QString::number(v, 'f', 1); }

// The lowest and highest value of points, in the order they came; a run
// with nothing but gaps is one gap, so the line breaks there too.
template <class Point>
void AppendRun(std::vector<std::pair<double, double>>& out, std::size_t count, Point point) {
    std::optional<std::pair<double, double>> low, high;
    for (std::size_t i = 0; i < count; ++i) {
        const std::pair<double, double> p = point(i);
        if (std::isnan(p.second)) continue;
        if (!low || p.second < low->second) low = p;
        if (!high || p.second > high->second) high = p;
    }
    if (!low) {
        out.emplace_back(point(0).first, kGap);
        return;
    }
    if (low->first <= high->first) {
        out.push_back(*low);
        if (high->first != low->first) out.push_back(*high);
    } else {
        out.push_back(*high);
        out.push_back(*low);
    }
}

QPen CurvePen(std::size_t group, int channel) {
    QPen pen(kColours[static_cast<std::size_t>(channel - 1)], kLineWidth);
    const QVector<qreal>& dashes = kDashes[group % kDashes.size()];
    if (!dashes.isEmpty()) pen.setDashPattern(dashes);
    pen.setCosmetic(true);
    return pen;
}

QIcon Swatch(const QPen& pen) {
    QPixmap pixmap(kSwatch);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    QPen wide = pen;
    wide.setWidthF(2);
    p.setPen(wide);
    p.drawLine(0, kSwatch.height() / 2, kSwatch.width(), kSwatch.height() / 2);
    return QIcon(pixmap);
}

}  // namespace

TrendChart::TrendChart(QWidget* parent)
    : QWidget(parent), plot_(new QCustomPlot(this)), side_(new QWidget(this)), legend_(new QTreeWidget(side_)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plot_, 1);
    layout->addWidget(side_);
    auto* side = new QVBoxLayout(side_);
    side->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    for (int ch = 1; ch <= kChannels; ++ch) {
        auto* b = new QToolButton(side_);
        b->setText(QStringLiteral("CH%1").arg(ch));
        b->setObjectName(QStringLiteral("cmdChannel%1").arg(ch));
        b->setCheckable(true);
        b->setChecked(true);
        b->setIcon(Swatch(QPen(kColours[static_cast<std::size_t>(ch - 1)], kLineWidth)));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        connect(b, &QToolButton::toggled, this, [this, ch](bool on) { ShowChannel(ch, on); });
        channels_[static_cast<std::size_t>(ch - 1)] = b;
        buttons->addWidget(b);
    }
    buttons->addStretch();
    side->addLayout(buttons);
    side->addWidget(legend_, 1);
    legend_->setObjectName(QStringLiteral("trendLegend"));
    legend_->setHeaderHidden(true);
    legend_->setColumnCount(1);
    legend_->setFixedWidth(legend_->fontMetrics().horizontalAdvance(
                               CurveLine(1, kWidestValue, std::array{kWidestValue, kWidestValue, kWidestValue})) +
                           kLegendRoom);
    legend_->setIconSize(kSwatch);
    legend_->setRootIsDecorated(true);
    side_->hide();
    connect(legend_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { OnLegendTicked(item); });

    QSharedPointer<QCPAxisTickerTime> ticker(new QCPAxisTickerTime);
    ticker->setTimeFormat(QStringLiteral("%h:%m:%s"));
    plot_->xAxis->setTicker(ticker);
    plot_->xAxis->setLabel(tr("时间 (自开始)"));
    plot_->yAxis->setLabel(tr("温度 (°C)"));
    // The legend stands in a row of its own under the chart, two channels to
    // a line: inside the chart it covered the lines' first minutes.
    plot_->legend->setVisible(true);
    plot_->axisRect()->insetLayout()->take(plot_->legend);
    plot_->plotLayout()->addElement(1, 0, plot_->legend);
    plot_->plotLayout()->setRowStretchFactor(1, kLegendRowStretch);
    // The wrap first: setting the fill order lays the entries out anew by it.
    plot_->legend->setWrap(kLegendColumns);
    plot_->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    plot_->legend->setBorderPen(Qt::NoPen);
    plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plot_->setNoAntialiasingOnDrag(true);
    // Antialiased lines through tens of thousands of points cost more than a
    // frame; the lines are one pixel wide and plain.
    plot_->setNotAntialiasedElements(QCP::aePlottables);
    plot_->xAxis->setRange(0, span_);
    plot_->yAxis->setRange(0, 1);
    // Until a run says otherwise, one station's four channels.
    Rebuild({{0, nullptr}});

    // Dragging or zooming takes the view from the newest samples.
    const auto takenOver = [this] {
        if (following_) {
            following_ = false;
            emit FollowingChanged(false);
        }
    };
    connect(plot_, &QCustomPlot::mousePress, this, takenOver);
    connect(plot_, &QCustomPlot::mouseWheel, this, takenOver);
    // A drag or a zoom moves the view: its curves take what it needs first.
    connect(plot_, &QCustomPlot::beforeReplot, this, [this] { Refresh(); });
}

void TrendChart::Rebuild(const std::vector<Source>& sources) {
    plot_->clearGraphs();
    filling_ = true;
    legend_->clear();
    groups_.clear();
    const bool several = sources.size() > 1;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        Group& g = groups_.emplace_back();
        g.address = sources[i].address;
        g.store = sources[i].store;
        if (several) {
            g.item = new QTreeWidgetItem(legend_);
            g.item->setFlags(g.item->flags() | Qt::ItemIsUserCheckable);
            g.item->setCheckState(0, Qt::Checked);
            g.item->setData(0, kAddressRole, g.address);
            g.item->setData(0, kChannelRole, 0);
        }
        for (int ch = 1; ch <= kChannels; ++ch) {
            QCPGraph* graph = plot_->addGraph();
            graph->setPen(CurvePen(i, ch));
            // Samples come in time order: the data needs no sorting on insert.
            graph->setAdaptiveSampling(true);
            graph->setName(QStringLiteral("CH%1").arg(ch));
            g.graphs[static_cast<std::size_t>(ch - 1)] = graph;
            if (several) {
                auto* child = new QTreeWidgetItem(g.item);
                child->setFlags(child->flags() | Qt::ItemIsUserCheckable);
                child->setCheckState(0, Qt::Checked);
                child->setIcon(0, Swatch(graph->pen()));
                child->setData(0, kAddressRole, g.address);
                child->setData(0, kChannelRole, ch);
                // Several stations' curves stay out of the legend under the chart.
                graph->removeFromLegend();
            }
        }
        SetLegend(g);
    }
    legend_->expandAll();
    filling_ = false;
    // One station: the legend under the chart, as ever; several: beside it.
    plot_->legend->setVisible(!several);
    if (several && plot_->plotLayout()->hasElement(1, 0)) {
        plot_->plotLayout()->take(plot_->legend);
        plot_->plotLayout()->simplify();
    } else if (!several && !plot_->plotLayout()->hasElement(1, 0)) {
        plot_->plotLayout()->addElement(1, 0, plot_->legend);
        plot_->plotLayout()->setRowStretchFactor(1, kLegendRowStretch);
    }
    side_->setVisible(several);
    for (QToolButton* b : channels_) {
        const QSignalBlocker quiet(b);
        b->setChecked(true);
    }
}

void TrendChart::Clear() {
    for (Group& g : groups_) {
        for (QCPGraph* graph : g.graphs) graph->data()->clear();
        for (auto& channel : g.runs)
            for (Points& level : channel) Points().swap(level);
        g.drawn = 0;
        g.store = nullptr;
        g.shown.reset();
    }
    plot_->xAxis->setRange(0, span_ > 0 ? span_ : kDefaultSpanSeconds);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void TrendChart::Update(const RunSamples& run) {
    std::vector<Source> sources;
    for (std::size_t i = 0; i < run.Count(); ++i) sources.push_back({run.At(i).address, &run.At(i).samples});
    Draw(sources);
}

void TrendChart::Update(const SampleStore& store) { Draw({{0, &store}}); }

void TrendChart::Draw(const std::vector<Source>& sources) {
    bool same = sources.size() == groups_.size();
    for (std::size_t i = 0; same && i < sources.size(); ++i)
        same = groups_[i].address == sources[i].address &&
               (groups_[i].store == sources[i].store || groups_[i].store == nullptr);
    if (!same) Rebuild(sources);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        Group& g = groups_[i];
        g.store = sources[i].store;
        const std::size_t size = g.store->Size();
        if (g.drawn > size) {
            for (auto& channel : g.runs)
                for (Points& level : channel) level.clear();
            g.drawn = 0;
        }
        if (g.drawn == size) continue;
        TakeRuns(g);
        // Only the stations that had news: the others' figures stand.
        SetLegend(g);
    }
    if (following_)
        FitView();
    else
        Refresh();
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void TrendChart::TakeRuns(Group& g) {
    const std::size_t size = g.store->Size();
    const auto& times = g.store->Times();
    for (int ch = 1; ch <= kChannels; ++ch) {
        const auto& values = g.store->Values(ch);
        auto& levels = g.runs[static_cast<std::size_t>(ch - 1)];
        // Each size from the one below it: runs of 128 from eight of 16.
        for (std::size_t l = 0; l < kRuns.size(); ++l) {
            const std::size_t run = kRuns[l];
            for (std::size_t k = g.drawn / run; k < size / run; ++k) {
                if (l == 0) {
                    AppendRun(levels[0], run, [&](std::size_t i) {
                        return std::pair{times[k * run + i], values[k * run + i]};
                    });
                    continue;
                }
                // The points of the smaller runs that make up this one.
                const Points& below = levels[l - 1];
                const double from = times[k * run];
                const double to = (k + 1) * run < size ? times[(k + 1) * run] : std::numeric_limits<double>::max();
                const auto begin = std::lower_bound(below.begin(), below.end(), from,
                                                    [](const auto& p, double t) { return p.first < t; });
                auto end = begin;
                while (end != below.end() && end->first < to) ++end;
                if (begin == end) continue;
                AppendRun(levels[l], static_cast<std::size_t>(end - begin),
                          [&](std::size_t i) { return *(begin + static_cast<std::ptrdiff_t>(i)); });
            }
        }
    }
    g.drawn = size;
}

void TrendChart::Refresh() {
    const QCPRange keys = plot_->xAxis->range();
    const int width = std::max(plot_->axisRect()->width(), 100);
    for (Group& g : groups_) {
        if (!g.store) continue;
        const auto& times = g.store->Times();
        // One sample beyond each side, so the lines reach the view's edges.
        auto first = static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), keys.lower) - times.begin());
        auto last = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), keys.upper) - times.begin());
        first = first > 0 ? first - 1 : 0;
        last = std::min(last + 1, times.size());
        View view{-1, first, last, times.size()};
        const std::size_t inView = last > first ? last - first : 0;
        if (inView > kSamplesPerPixel * static_cast<std::size_t>(width))
            for (std::size_t l = 0; l < kRuns.size(); ++l)
                if (inView / kRuns[l] >= static_cast<std::size_t>(width) / 2) view.level = static_cast<int>(l);
        if (g.shown == view) continue;
        RefreshGroup(g, view);
        g.shown = view;
    }
}

void TrendChart::RefreshGroup(Group& g, const View& view) {
    const auto& times = g.store->Times();
    for (int ch = 1; ch <= kChannels; ++ch) {
        const auto& values = g.store->Values(ch);
        QVector<QCPGraphData> data;
        std::size_t raw = view.first;  // where the samples themselves take over
        if (view.level >= 0) {
            const std::size_t run = kRuns[static_cast<std::size_t>(view.level)];
            const Points& points = g.runs[static_cast<std::size_t>(ch - 1)][static_cast<std::size_t>(view.level)];
            const double from = times[view.first / run * run];
            // The runs complete so far; the samples after them as they are.
            raw = std::max(view.first, view.size / run * run);
            const double to = raw < times.size() ? times[raw] : std::numeric_limits<double>::max();
            auto p = std::lower_bound(points.begin(), points.end(), from,
                                      [](const auto& q, double t) { return q.first < t; });
            for (; p != points.end() && p->first < to && p->first <= times[view.last - 1]; ++p)
                data.append(QCPGraphData(p->first, p->second));
        }
        for (std::size_t k = raw; k < view.last; ++k) data.append(QCPGraphData(times[k], values[k]));
        g.graphs[static_cast<std::size_t>(ch - 1)]->data()->set(data, true);
    }
}

QString TrendChart::ChannelText(const Group& group, int channel) const {
    static const ChannelStats kNone{};
    const ChannelStats& s = group.store ? group.store->Stats(channel) : kNone;
    return CurveLine(channel, s.last, s.valid ? std::optional(std::array{s.min, s.max, s.mean}) : std::nullopt);
}

void TrendChart::SetLegend(Group& group) {
    const bool filling = filling_;
    filling_ = true;
    for (int ch = 1; ch <= kChannels; ++ch) {
        const QString text = ChannelText(group, ch);
        if (group.item)
            group.item->child(ch - 1)->setText(0, text);
        else
            group.graphs[static_cast<std::size_t>(ch - 1)]->setName(text);
    }
    if (group.item) {
        const std::size_t missed = group.store ? group.store->Missed() : 0;
        QString text = tr("站 %1").arg(group.address);
        if (missed) text += QStringLiteral("   ") + tr("无应答 %1").arg(missed);
        group.item->setText(0, text);
        group.item->setForeground(0, missed ? QBrush(Qt::red) : QBrush());
    }
    filling_ = filling;
}

void TrendChart::OnLegendTicked(QTreeWidgetItem* item) {
    if (filling_) return;
    const auto address = static_cast<std::uint8_t>(item->data(0, kAddressRole).toUInt());
    const int channel = item->data(0, kChannelRole).toInt();
    const bool on = item->checkState(0) == Qt::Checked;
    if (channel == 0)
        ShowStation(address, on);
    else
        ShowCurve(address, channel, on);
}

void TrendChart::ShowStation(std::uint8_t address, bool on) {
    for (int ch = 1; ch <= kChannels; ++ch) ShowCurve(address, ch, on);
}

void TrendChart::ShowChannel(int channel, bool on) {
    if (channel < 1 || channel > kChannels) return;
    for (const Group& g : groups_) ShowCurve(g.address, channel, on);
    const QSignalBlocker quiet(channels_[static_cast<std::size_t>(channel - 1)]);
    channels_[static_cast<std::size_t>(channel - 1)]->setChecked(on);
}

void TrendChart::ShowCurve(std::uint8_t address, int channel, bool on) {
    const Group* g = Find(address);
    if (!g || channel < 1 || channel > kChannels) return;
    QCPGraph* graph = g->graphs[static_cast<std::size_t>(channel - 1)];
    graph->setVisible(on);
    if (g->item) {
        filling_ = true;
        g->item->child(channel - 1)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        // The station's tick says whether any of its curves is shown.
        bool any = false;
        for (QCPGraph* c : g->graphs) any = any || c->visible();
        g->item->setCheckState(0, any ? Qt::Checked : Qt::Unchecked);
        filling_ = false;
    }
    if (following_) FitView();
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

QString TrendChart::CurveLine(int channel, std::optional<double> last,
                              std::optional<std::array<double, 3>> minMaxMean) {
    QString text = tr("CH%1  当前 %2").arg(channel).arg(last ? Degrees(*last) : QStringLiteral("--"));
    if (minMaxMean)
        text += QStringLiteral("  ") +
                tr("最小 %1  最大 %2  平均 %3")
                    .arg(Degrees((*minMaxMean)[0]), Degrees((*minMaxMean)[1]), Degrees((*minMaxMean)[2]));
    return text;
}

const TrendChart::Group* TrendChart::Find(std::uint8_t address) const {
    for (const Group& g : groups_)
        if (g.address == address) return &g;
    return nullptr;
}

QCPGraph* TrendChart::Curve(std::uint8_t address, int channel) const {
    const Group* g = Find(address);
    return g && channel >= 1 && channel <= kChannels ? g->graphs[static_cast<std::size_t>(channel - 1)] : nullptr;
}

QString TrendChart::StationText(std::uint8_t address) const {
    const Group* g = Find(address);
    return g && g->item ? g->item->text(0) : QString();
}

QString TrendChart::CurveText(std::uint8_t address, int channel) const {
    const Group* g = Find(address);
    return g ? ChannelText(*g, channel) : QString();
}

void TrendChart::FitView() {
    double last = 0;
    for (const Group& g : groups_)
        if (g.store && g.store->Size()) last = std::max(last, g.store->Times().back());
    // A run shorter than the span fills the view rather than a corner of it.
    if (span_ > 0 && last > span_)
        plot_->xAxis->setRange(last - span_, last);
    else
        plot_->xAxis->setRange(0, std::max(last, kMinViewSeconds));
    Refresh();
    // The value axis fits what is in view, of the curves shown.
    bool any = false;
    QCPRange values;
    for (int i = 0; i < plot_->graphCount(); ++i) {
        if (!plot_->graph(i)->visible()) continue;
        bool found = false;
        const QCPRange r = plot_->graph(i)->getValueRange(found, QCP::sdBoth, plot_->xAxis->range());
        if (!found) continue;
        values = any ? QCPRange(std::min(values.lower, r.lower), std::max(values.upper, r.upper)) : r;
        any = true;
    }
    if (!any) return;
    const double size = std::max(values.size(), kMinValueSpan);
    const double mid = values.center();
    plot_->yAxis->setRange(mid - size * (0.5 + kValueMargin), mid + size * (0.5 + kValueMargin));
}

void TrendChart::SetSpan(double seconds) {
    span_ = seconds;
    Follow(true);
}

void TrendChart::Follow(bool on) {
    if (following_ != on) {
        following_ = on;
        emit FollowingChanged(on);
    }
    if (on) {
        FitView();
        plot_->replot(QCustomPlot::rpQueuedReplot);
    }
}

void TrendChart::RedrawNow() { plot_->replot(QCustomPlot::rpImmediateRefresh); }

bool TrendChart::SavePng(const QString& path) {
    // Several stations: the legend beside the chart belongs in the picture.
    if (side_->isVisible()) return grab().save(path, "PNG");
    return plot_->savePng(path);
}

}  // namespace trend
