#include "TrendChart.h"

#include <qcustomplot.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QTreeWidget>

#include <array>
#include <cmath>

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
// curve's four figures.
constexpr int kStationLegendWidth = 380;
constexpr QSize kSwatch{28, 10};
constexpr int kChannelRole = Qt::UserRole;
constexpr int kAddressRole = Qt::UserRole + 1;

QString Degrees(double v) { return QString::number(v, 'f', 1); }

QPen CurvePen(std::size_t group, int channel) {
    QPen pen(kColours[static_cast<std::size_t>(channel - 1)], kLineWidth);
    const QVector<qreal>& dashes = kDashes[group % kDashes.size()];
    if (!dashes.isEmpty()) pen.setDashPattern(dashes);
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
    : QWidget(parent), plot_(new QCustomPlot(this)), legend_(new QTreeWidget(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plot_, 1);
    layout->addWidget(legend_);
    legend_->setObjectName(QStringLiteral("trendLegend"));
    legend_->setHeaderHidden(true);
    legend_->setColumnCount(1);
    legend_->setFixedWidth(kStationLegendWidth);
    legend_->setIconSize(kSwatch);
    legend_->setRootIsDecorated(true);
    legend_->hide();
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
    legend_->setVisible(several);
}

void TrendChart::Clear() {
    for (Group& g : groups_) {
        for (QCPGraph* graph : g.graphs) graph->data()->clear();
        g.drawn = 0;
        g.store = nullptr;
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
        const auto& times = g.store->Times();
        if (g.drawn > times.size()) {
            for (QCPGraph* graph : g.graphs) graph->data()->clear();
            g.drawn = 0;
        }
        if (g.drawn == times.size()) continue;
        for (int ch = 1; ch <= kChannels; ++ch) {
            const auto& values = g.store->Values(ch);
            QCPGraph* graph = g.graphs[static_cast<std::size_t>(ch - 1)];
            for (std::size_t k = g.drawn; k < times.size(); ++k) graph->addData(times[k], values[k]);
        }
        g.drawn = times.size();
        // Only the stations that had news: the others' figures stand.
        SetLegend(g);
    }
    if (following_) FitView();
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

QString TrendChart::ChannelText(const Group& group, int channel) const {
    static const ChannelStats kNone{};
    const ChannelStats& s = group.store ? group.store->Stats(channel) : kNone;
    QString text = tr("CH%1  当前 %2").arg(channel).arg(s.last ? Degrees(*s.last) : QStringLiteral("--"));
    if (s.valid)
        text +=
            QStringLiteral("  ") + tr("最小 %1  最大 %2  平均 %3").arg(Degrees(s.min), Degrees(s.max), Degrees(s.mean));
    return text;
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
    if (legend_->isVisible()) return grab().save(path, "PNG");
    return plot_->savePng(path);
}

}  // namespace trend
