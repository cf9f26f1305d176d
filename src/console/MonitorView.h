#pragma once

#include "MonitorEntry.h"

#include <QAbstractScrollArea>
#include <QString>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// The traffic monitor: a read-only, append-only text box for a day of
// traffic. A text document keeps a block and a layout per line once shown;
// here the whole text is one UTF-8 buffer plus where each line starts, and
// only the lines in view are ever laid out, so a line costs its bytes and one
// offset, and an append costs the same at the millionth line as at the first.
// Selection is by whole lines, enough to copy a trace out. The actions added
// to the view (QWidget::addAction) follow copy and select-all in its menu.
class MonitorView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit MonitorView(QWidget* parent = nullptr);

    // Adds `text` and a line break at the very end of the text (so it goes on
    // whatever line the text ends in), then shows the newest line. A record
    // starts with the local time when times are shown.
    void AppendText(const QString& text, MonitorEntry kind = MonitorEntry::Plain);
    void SetText(const QString& text);
    // The whole text, exactly as appended.
    QString Text() const;
    // The same as UTF-8 bytes, without a copy; valid until the next change.
    std::string_view Utf8() const { return buffer_; }

    // Records start with "hh:mm:ss.zzz " while on; off at first.
    void SetTimesShown(bool on) { timesShown_ = on; }
    bool TimesShown() const { return timesShown_; }

    // Characters as the accessibility interfaces count them (UTF-16 units).
    int CharacterCount() const { return static_cast<int>(units_); }
    // The text from character `from` up to, not including, `to`.
    QString TextBetween(int from, int to) const;
    // The character where line i starts, and the line holding character `at`.
    int LineOffset(int i) const;
    int LineAtOffset(int at) const;

    // Lines as a text box counts them: a text ending in a line break has an
    // empty last line.
    int LineCount() const { return static_cast<int>(starts_.size()); }
    QString Line(int i) const;

    // First and last selected line, or -1 for both when nothing is selected.
    int SelectionFirst() const;
    int SelectionLast() const;
    void SelectLines(int anchor, int cursor);
    void SelectAll();
    // Puts the selected lines on the clipboard, one line break between lines.
    void Copy() const;
    QString SelectedText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class MonitorAccessible;

    // The gap between the frame and the text, as a text box leaves it.
    static constexpr int kMarginPx = 4;

    // Records the starts of the lines that begin in buffer_ from `from` on.
    void IndexFrom(std::size_t from);
    void Widen(int firstLine);
    void RemeasureAll();
    void UpdateScrollBars();
    int LineHeight() const;
    int VisibleLines() const;
    int LineAt(int y) const;
    void ClearSelection();
    void SelectionChanged();
    void IndexUnits() const;

    std::string buffer_;               // the text, UTF-8, line breaks included
    std::vector<std::size_t> starts_;  // offset of each line in buffer_
    int widest_ = 0;                   // pixels of the longest line, for the horizontal bar
    int anchor_ = -1, cursor_ = -1;    // selected lines, in either order
    std::size_t units_ = 0;            // UTF-16 units of the text
    // Where each line starts in UTF-16 units: built only when an assistive
    // tool asks, and only ever extended, as the text only grows.
    mutable std::vector<std::size_t> unitStarts_;
    bool timesShown_ = false;
};

}  // namespace console
