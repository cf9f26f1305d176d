#include "TrendChart.h"

#include <qcustomplot.h>

#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace trend {
namespace {

constexpr std::array<Qt::GlobalColor, trend::kChannels> kColours = {Qt::red, Qt::blue, Qt::darkGreen, Qt::magenta};
constexpr double kLineWidth = 1;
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

QString Degrees(double v) { return QString::number(v, 'f', 1); }

}  // namespace

TrendChart::TrendChart(QWidget* parent) : QWidget(parent), plot_(new QCustomPlot(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plot_);

    for (int ch = 1; ch <= trend::kChannels; ++ch) {
        QCPGraph* g = plot_->addGraph();
        g->setPen(QPen(kColours[static_cast<std::size_t>(ch - 1)], kLineWidth));
        g->setName(QStringLiteral("CH%1").arg(ch));
        // Samples come in time order: the data needs no sorting on insert.
        g->setAdaptiveSampling(true);
    }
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

void TrendChart::Clear() {
    for (int i = 0; i < plot_->graphCount(); ++i) plot_->graph(i)->data()->clear();
    drawn_ = 0;
    store_ = nullptr;
    plot_->xAxis->setRange(0, span_ > 0 ? span_ : kDefaultSpanSeconds);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void TrendChart::Update(const SampleStore& store) {
    store_ = &store;
    const auto& times = store.Times();
    if (drawn_ > times.size()) drawn_ = 0;
    for (int ch = 1; ch <= trend::kChannels; ++ch) {
        const auto& values = store.Values(ch);
        QCPGraph* g = plot_->graph(ch - 1);
        for (std::size_t i = drawn_; i < times.size(); ++i) g->addData(times[i], values[i]);
    }
    drawn_ = times.size();
    SetLegend(store);
    if (following_) FitView();
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void TrendChart::SetLegend(const SampleStore& store) {
    for (int ch = 1; ch <= trend::kChannels; ++ch) {
        const trend::ChannelStats& s = store.Stats(ch);
        QString text = tr("CH%1  当前 %2").arg(ch).arg(s.last ? Degrees(*s.last) : QStringLiteral("--"));
        if (s.valid)
            text += QStringLiteral("  ") +
                    tr("最小 %1  最大 %2  平均 %3").arg(Degrees(s.min), Degrees(s.max), Degrees(s.mean));
        plot_->graph(ch - 1)->setName(text);
    }
}

void TrendChart::FitView() {
    const double last = (store_ && store_->Size()) ? store_->Times().back() : 0;
    // A run shorter than the span fills the view rather than a corner of it.
    if (span_ > 0 && last > span_)
        plot_->xAxis->setRange(last - span_, last);
    else
        plot_->xAxis->setRange(0, std::max(last, kMinViewSeconds));
    // The value axis fits what is in view.
    bool any = false;
    QCPRange values;
    for (int i = 0; i < plot_->graphCount(); ++i) {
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

bool TrendChart::SavePng(const QString& path) { return plot_->savePng(path); }

}  // namespace trend
