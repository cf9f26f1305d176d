/*
 * Gives MonitorView an accessibility interface that presents its lines as one read-only,
 * multi-line text. Install registers a factory once, and Qt asks that factory for each object; it
 * answers only for MonitorView instances. Text offsets run across all lines, with one character
 * between a line's end and the next line's start, and are mapped to lines through the view's
 * LineOffset and LineAtOffset. Selections map onto the view's whole-line selection, and character
 * positions come from font metrics and the scroll bars.
 */
#include "MonitorAccessible.h"

#include "MonitorView.h"

#include <QFontMetricsF>
#include <QScrollBar>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace console {
namespace {

// Returns null for any other class name or object, leaving Qt to its default interfaces.
QAccessibleInterface* Factory(const QString& key, QObject* object) {
    if (key != QLatin1String(MonitorView::staticMetaObject.className())) return nullptr;
    auto* view = qobject_cast<MonitorView*>(object);
    return view ? new MonitorAccessible(view) : nullptr;
}

// The piece of `line` around column `at` that a finder of `type` bounds.
void PieceAt(const QString& line, int at, QTextBoundaryFinder::BoundaryType type, int* start, int* end) {
    // Start is the column itself at a boundary, else the previous boundary; end is the next
    // boundary, or the line's length when none follows. In "ab cd" at column 1 with Word, this
    // gives start 0 and end 2, which is "ab". The position is set again because the first search
    // moves the finder.
    QTextBoundaryFinder finder(type, line);
    finder.setPosition(at);
    *start = finder.isAtBoundary() ? at : static_cast<int>(finder.toPreviousBoundary());
    finder.setPosition(at);
    const qsizetype next = finder.toNextBoundary();
    *end = next < 0 ? static_cast<int>(line.size()) : static_cast<int>(next);
    *start = std::max(*start, 0);
}

}  // namespace

MonitorAccessible::MonitorAccessible(MonitorView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

// The static local's initializer runs once, so repeated calls do not install the factory again.
void MonitorAccessible::Install() {
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    (void)installed;
}

MonitorView* MonitorAccessible::View() const { return static_cast<MonitorView*>(widget()); }

void* MonitorAccessible::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QAccessible::State MonitorAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.multiLine = true;
    s.selectableText = true;
    return s;
}

// Offset just past line i's text, where its line break sits; the last line ends at the total
// count. With lines starting at 0 and 3, LineEnd(0) is 2.
int MonitorAccessible::LineEnd(int i) const {
    return i + 1 < View()->LineCount() ? View()->LineOffset(i + 1) - 1 : View()->CharacterCount();
}

void MonitorAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    // At most one selection exists, running from the start of the first selected line to the end
    // of the last one, break excluded.
    if (selectionIndex != 0 || View()->SelectionFirst() < 0) return;
    *startOffset = View()->LineOffset(View()->SelectionFirst());
    *endOffset = LineEnd(View()->SelectionLast());
}

int MonitorAccessible::selectionCount() const { return View()->SelectionFirst() < 0 ? 0 : 1; }

void MonitorAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void MonitorAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) View()->ClearSelection();
}

void MonitorAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0) return;
    if (startOffset == endOffset) return View()->ClearSelection();
    // The monitor selects whole lines: every line the range touches.
    const int first = std::min(startOffset, endOffset), last = std::max(startOffset, endOffset) - 1;
    // The end offset is exclusive, hence the -1 before looking up the last line; start and end may
    // come in either order.
    View()->SelectLines(View()->LineAtOffset(first), View()->LineAtOffset(last));
}

int MonitorAccessible::cursorPosition() const {
    int start = 0, end = 0;
    selection(0, &start, &end);
    // The caret is reported at the selection's end, or at the end of the text when nothing is
    // selected.
    return selectionCount() ? end : View()->CharacterCount();
}

void MonitorAccessible::setCursorPosition(int position) {
    // The view has no caret of its own: setting one only clears the selection and brings its line
    // into view.
    View()->ClearSelection();
    scrollToSubstring(position, position);
}

QString MonitorAccessible::text(int startOffset, int endOffset) const {
    return View()->TextBetween(startOffset, endOffset);
}

QString MonitorAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                        int* endOffset) const {
    const int count = characterCount();
    *startOffset = *endOffset = -1;
    // An offset equal to the count is accepted, so callers can ask about the end of the text.
    if (offset < 0 || offset > count) return {};
    if (boundaryType == QAccessible::NoBoundary) {
        *startOffset = 0;
        *endOffset = count;
        return text(0, count);
    }
    const int line = View()->LineAtOffset(offset);
    const int lineStart = View()->LineOffset(line);
    const int lineEnd = LineEnd(line);
    if (boundaryType == QAccessible::LineBoundary || boundaryType == QAccessible::ParagraphBoundary) {
        // A line is read with its line break, as a text box gives it.
        *startOffset = lineStart;
        *endOffset = std::min(lineEnd + 1, count);
    } else if (offset >= lineEnd) {
        *startOffset = offset;
        *endOffset = std::min(offset + 1, count);
    } else {
        // Word and sentence pieces are searched within this one line, so they never cross a break;
        // an offset on the break or at the text's end gets that single character instead.
        const QString lineText = View()->Line(line);
        const int column = offset - lineStart;
        int start = column, end = column + 1;
        if (boundaryType == QAccessible::CharBoundary) {
            // A surrogate pair is returned whole, whichever half the offset falls on.
            if (lineText.at(column).isLowSurrogate() && column > 0) --start;
            if (lineText.at(column).isHighSurrogate() && end < lineText.size()) ++end;
        } else {
            // Any boundary type other than word that reaches here is treated as sentence.
            const auto type =
                boundaryType == QAccessible::WordBoundary ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Sentence;
            PieceAt(lineText, column, type, &start, &end);
        }
        *startOffset = lineStart + start;
        *endOffset = lineStart + end;
    }
    return text(*startOffset, *endOffset);
}

QString MonitorAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                            int* endOffset) const {
    int start = 0, end = 0;
    // The previous piece is the one holding the character before the current piece's start; at the
    // start of the text there is none, and -1 is returned.
    textAtOffset(offset, boundaryType, &start, &end);
    *startOffset = *endOffset = -1;
    if (start <= 0) return {};
    return textAtOffset(start - 1, boundaryType, startOffset, endOffset);
}

QString MonitorAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                           int* endOffset) const {
    int start = 0, end = 0;
    // The next piece starts where the current one ends; none follows once that end reaches the
    // count.
    textAtOffset(offset, boundaryType, &start, &end);
    *startOffset = *endOffset = -1;
    if (end < 0 || end >= characterCount()) return {};
    return textAtOffset(end, boundaryType, startOffset, endOffset);
}

int MonitorAccessible::characterCount() const { return View()->CharacterCount(); }

QRect MonitorAccessible::characterRect(int offset) const {
    if (offset < 0 || offset > characterCount()) return {};
    const MonitorView* v = View();
    const QFontMetricsF fm(v->font());
    const int line = v->LineAtOffset(offset);
    const QString lineText = v->Line(line);
    const int column = offset - v->LineOffset(line);
    // x is the margin, less the horizontal scroll, plus the width of the text before the column;
    // at a line's end, where no character exists, the average width is used instead.
    const qreal x =
        MonitorView::kMarginPx - v->horizontalScrollBar()->value() + fm.horizontalAdvance(lineText.left(column));
    const qreal w = column < lineText.size() ? fm.horizontalAdvance(lineText.mid(column, 1)) : fm.averageCharWidth();
    // The vertical scroll bar value is used as a line index, so lines above the first visible one
    // get a negative y.
    const int y = MonitorView::kMarginPx + (line - v->verticalScrollBar()->value()) * v->LineHeight();
    const QPoint topLeft = v->viewport()->mapToGlobal(QPoint(static_cast<int>(std::floor(x)), y));
    return {topLeft, QSize(std::max(1, static_cast<int>(std::ceil(w))), v->LineHeight())};
}

int MonitorAccessible::offsetAtPoint(const QPoint& point) const {
    const MonitorView* v = View();
    const QPoint at = v->viewport()->mapFromGlobal(point);
    if (!v->viewport()->rect().contains(at)) return -1;
    const QFontMetricsF fm(v->font());
    const int line = v->LineAt(at.y());
    const QString lineText = v->Line(line);
    qreal x = MonitorView::kMarginPx - v->horizontalScrollBar()->value();
    // The answer is the first character whose right edge lies past the point; a point beyond the
    // line's text gives the line's end offset.
    for (qsizetype i = 0; i < lineText.size(); ++i) {
        x += fm.horizontalAdvance(lineText.at(i));
        if (at.x() < x) return v->LineOffset(line) + static_cast<int>(i);
    }
    return v->LineOffset(line) + static_cast<int>(lineText.size());
}

void MonitorAccessible::scrollToSubstring(int startIndex, int /*endIndex*/) {
    MonitorView* v = View();
    const int line = v->LineAtOffset(startIndex);
    QScrollBar* bar = v->verticalScrollBar();
    // Scrolls only when the line is off screen, and then puts it at the top; the end index is
    // ignored.
    if (line < bar->value() || line >= bar->value() + v->VisibleLines()) bar->setValue(line);
}

QString MonitorAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    // One font and colour throughout: a single run without attributes.
    (void)offset;
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

}  // namespace console
