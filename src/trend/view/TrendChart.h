#pragma once

#include "trend/RunSamples.h"
#include "trend/SampleStore.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QCPGraph;
class QCustomPlot;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace trend {

// The chart of a watch: each station's four channels in °C against the time
// since the start, gaps as breaks in the lines. A channel keeps its colour at
// every station; a station's curves share a line style. One station: a
// legend under the chart with each channel's last, minimum, maximum and mean.
// Several: a legend beside it, grouped by station (with the polls nobody
// answered), each station and each curve shown or hidden by its tick, and
// each channel at every station by its button above the legend.
// Follows the newest samples over a span (the whole run while it is shorter)
// until the user drags or zooms; ShowWholeRun shows everything.
//
// The samples stay in their stores: the chart's curves hold only what the
// view needs, the samples in view or, when there are many more of them than
// pixels, each run of them as its lowest and highest value (kept ready at
// three sizes as samples come). Sixteen stations' day then draws in a frame
// and is not held twice.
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
    // Shows or hides a channel (1 to 4) at every station, as its button does.
    void ShowChannel(int channel, bool on);
    QToolButton* ChannelButton(int channel) const { return channels_[static_cast<std::size_t>(channel - 1)]; }

signals:
    // The user took the view over by dragging or zooming.
    void FollowingChanged(bool on);

private:
    // Runs of samples of one size, each as its lowest and highest value in
    // the order they came (one gap point when the run holds nothing else).
    static constexpr std::array<std::size_t, 3> kRuns = {16, 128, 1024};
    using Points = std::vector<std::pair<double, double>>;
    struct View {
        int level = -1;  // -1: the samples themselves
        std::size_t first = 0, last = 0, size = 0;
        bool operator==(const View&) const = default;
    };
    struct Group {
        std::uint8_t address = 0;
        const SampleStore* store = nullptr;
        std::size_t drawn = 0;  // samples taken into the runs
        std::array<QCPGraph*, kChannels> graphs{};
        std::array<std::array<Points, kRuns.size()>, kChannels> runs;
        std::optional<View> shown;
        QTreeWidgetItem* item = nullptr;
    };
    struct Source {
        std::uint8_t address;
        const SampleStore* store;
    };

    void Draw(const std::vector<Source>& sources);
    void Rebuild(const std::vector<Source>& sources);
    void FitView();
    // Gives each curve what the view needs of its samples.
    void Refresh();
    void RefreshGroup(Group& g, const View& view);
    static void TakeRuns(Group& g);
    void SetLegend(Group& group);
    void OnLegendTicked(QTreeWidgetItem* item);
    const Group* Find(std::uint8_t address) const;
    QString ChannelText(const Group& group, int channel) const;
    // A curve's legend line: its current value, then its lowest, highest and
    // mean when it has any.
    static QString CurveLine(int channel, std::optional<double> last, std::optional<std::array<double, 3>> minMaxMean);

    QCustomPlot* plot_;
    QWidget* side_;  // beside the chart: the channels' buttons over the legend
    QTreeWidget* legend_;
    std::array<QToolButton*, kChannels> channels_{};
    std::vector<Group> groups_;
    double span_ = kDefaultSpanSeconds;
    bool following_ = true;
    bool filling_ = false;  // the legend is being filled, not ticked
};

}  // namespace trend
