#pragma once

#include <QAbstractScrollArea>
#include <QString>

#include <cstddef>
#include <string>
#include <vector>

namespace console {

// The traffic monitor: a read-only, append-only text box for a day of
// traffic. A text document keeps a block and a layout per line once shown;
// here the whole text is one UTF-8 buffer plus where each line starts, and
// only the lines in view are ever laid out, so a line costs its bytes and one
// offset, and an append costs the same at the millionth line as at the first.
// Selection is by whole lines, enough to copy a trace out.
class MonitorView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit MonitorView(QWidget* parent = nullptr);

    // Adds `text` and a line break at the very end of the text (so it goes on
    // whatever line the text ends in), then shows the newest line.
    void AppendText(const QString& text);
    void SetText(const QString& text);
    // The whole text, exactly as appended.
    QString Text() const;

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
    // Records the starts of the lines that begin in buffer_ from `from` on.
    void IndexFrom(std::size_t from);
    void Widen(int firstLine);
    void RemeasureAll();
    void UpdateScrollBars();
    int LineHeight() const;
    int VisibleLines() const;
    int LineAt(int y) const;
    void ClearSelection();

    std::string buffer_;               // the text, UTF-8, line breaks included
    std::vector<std::size_t> starts_;  // offset of each line in buffer_
    int widest_ = 0;                   // pixels of the longest line, for the horizontal bar
    int anchor_ = -1, cursor_ = -1;    // selected lines, in either order
};

}  // namespace console
