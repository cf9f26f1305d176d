#pragma once

#include "trend/RunSamples.h"
#include "trend/SampleStore.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class QCPGraph;
class QCustomPlot;
class QTreeWidget;
class QTreeWidgetItem;

namespace trend {

// The chart of a watch: each station's four channels in °C against the time
// since the start, gaps as breaks in the lines. A channel keeps its colour at
// every station; a station's curves share a line style. One station: a
// legend under the chart with each channel's last, minimum, maximum and mean.
// Several: a legend beside it, grouped by station (with the polls nobody
// answered), each station and each curve shown or hidden by its tick.
// Follows the newest samples over a span (the whole run while it is shorter)
// until the user drags or zooms; ShowWholeRun shows everything.
class TrendChart : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDefaultSpanSeconds = 600;

    explicit TrendChart(QWidget* parent = nullptr);

    // Forgets what is drawn (a new run).
    void Clear();
    // Draws the samples not drawn yet and the legend; the repaint is queued,
    // so a burst of samples costs one redraw. The stores must stay until
    // Clear or the next run's Update.
    void Update(const RunSamples& run);
    // One station whose address is not known.
    void Update(const SampleStore& store);
    // Follows the newest samples over `seconds`; 0 shows the whole run.
    void SetSpan(double seconds);
    void Follow(bool on);
    bool Following() const { return following_; }
    // Redraws now (the benchmark times this).
    void RedrawNow();
    bool SavePng(const QString& path);

    QCustomPlot* Plot() const { return plot_; }
    // The legend of several stations: a row per station, a child per curve.
    QTreeWidget* StationLegend() const { return legend_; }
    // The curve of a station's channel (1 to 4); null when it is not drawn.
    QCPGraph* Curve(std::uint8_t address, int channel) const;
    // The legend's text for a station, and for one of its curves.
    QString StationText(std::uint8_t address) const;
    QString CurveText(std::uint8_t address, int channel) const;
    // Shows or hides a station's curves, or one curve, as a tick does.
    void ShowStation(std::uint8_t address, bool on);
    void ShowCurve(std::uint8_t address, int channel, bool on);

signals:
    // The user took the view over by dragging or zooming.
    void FollowingChanged(bool on);

private:
    struct Group {
        std::uint8_t address = 0;
        const SampleStore* store = nullptr;
        std::size_t drawn = 0;
        std::array<QCPGraph*, kChannels> graphs{};
        QTreeWidgetItem* item = nullptr;
    };
    struct Source {
        std::uint8_t address;
        const SampleStore* store;
    };

    void Draw(const std::vector<Source>& sources);
    void Rebuild(const std::vector<Source>& sources);
    void FitView();
    void SetLegend(Group& group);
    void OnLegendTicked(QTreeWidgetItem* item);
    const Group* Find(std::uint8_t address) const;
    QString ChannelText(const Group& group, int channel) const;

    QCustomPlot* plot_;
    QTreeWidget* legend_;
    std::vector<Group> groups_;
    double span_ = kDefaultSpanSeconds;
    bool following_ = true;
    bool filling_ = false;  // the legend is being filled, not ticked
};

}  // namespace trend
