#pragma once

#include "trend/SampleStore.h"

#include <QString>
#include <QWidget>

#include <cstddef>

class QCustomPlot;

namespace trend {

// The chart of a watch: the four channels in °C against the time since the
// start, gaps as breaks in the lines, a legend with each channel's last,
// minimum, maximum and mean under the chart. Follows the newest samples over a
// span (the whole run while it is shorter) until the user drags or zooms;
// ShowWholeRun shows everything.
class TrendChart : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDefaultSpanSeconds = 600;

    explicit TrendChart(QWidget* parent = nullptr);

    // Forgets what is drawn (a new run).
    void Clear();
    // Draws the samples of `store` not drawn yet and the legend; the repaint
    // is queued, so a burst of samples costs one redraw.
    void Update(const SampleStore& store);
    // Follows the newest samples over `seconds`; 0 shows the whole run.
    void SetSpan(double seconds);
    void Follow(bool on);
    bool Following() const { return following_; }
    // Redraws now (the benchmark times this).
    void RedrawNow();
    bool SavePng(const QString& path);

    QCustomPlot* Plot() const { return plot_; }

signals:
    // The user took the view over by dragging or zooming.
    void FollowingChanged(bool on);

private:
    void FitView();
    void SetLegend(const SampleStore& store);

    QCustomPlot* plot_;
    const SampleStore* store_ = nullptr;
    std::size_t drawn_ = 0;
    double span_ = kDefaultSpanSeconds;
    bool following_ = true;
};

}  // namespace trend
