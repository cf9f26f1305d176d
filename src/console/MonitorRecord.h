#pragma once

#include <QObject>

#include <string_view>

class QAction;
class QIODevice;

namespace console {

class MonitorView;

// The monitor as the record of a commissioning session: its menu and Ctrl+S
// anywhere in its window save the whole text to a file the user picks, and a
// remembered menu option puts the local time before each record line.
class MonitorRecord : public QObject {
    Q_OBJECT
public:
    // Gives `view` the save action and the times option, with the option as
    // last remembered; both live as long as the view.
    static MonitorRecord* Install(MonitorView& view);

    QAction* SaveAction() const { return save_; }
    QAction* TimesAction() const { return times_; }

    // Asks for a file and writes the monitor's text there; a failure is told
    // to the user and leaves any file already there as it was.
    void Save();

    // The line break of a text file on this platform.
#ifdef Q_OS_WIN
    static constexpr std::string_view kLineBreak = "\r\n";
#else
    static constexpr std::string_view kLineBreak = "\n";
#endif
    // Writes UTF-8 text with each line break as `lineBreak`.
    static bool Write(QIODevice& out, std::string_view utf8, std::string_view lineBreak);

private:
    explicit MonitorRecord(MonitorView& view);
    void ShowTimes(bool on);

    MonitorView& view_;
    QAction* save_ = nullptr;
    QAction* times_ = nullptr;
};

}  // namespace console
