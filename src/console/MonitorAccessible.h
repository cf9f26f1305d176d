#pragma once

#include <QAccessibleWidget>

namespace console {

class MonitorView;

// What an assistive tool (a screen reader, UI automation) sees of the monitor:
// a read-only multi-line text with its lines, its selection and a caret at the
// end of the text, the way a read-only text box shows itself. Without it the
// monitor would be an empty pane whose text no tool could read.
class MonitorAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit MonitorAccessible(MonitorView* view);

    // Makes every monitor use this interface; once is enough, more is harmless.
    static void Install();

    void* interface_cast(QAccessible::InterfaceType t) override;
    QAccessible::State state() const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    using QAccessibleWidget::text;

private:
    MonitorView* View() const;
    // The end of line i: where its line break, or the text, ends.
    int LineEnd(int i) const;
};

}  // namespace console
