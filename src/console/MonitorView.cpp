/*
 * Keeps the monitor's text as one UTF-8 buffer plus the byte offset where each line starts, and
 * lays out only the lines a paint asks for. An append adds bytes, counts their UTF-16 units,
 * records the new line starts, remeasures only the line that grew and the ones added, then resets
 * the scroll bars and jumps to the end; SetText rebuilds all of this. The vertical scroll bar's
 * value is the first line shown, so painting, hit testing and selection all work in line indices.
 * Accessibility offsets are UTF-16 units, found through unitStarts_, which is filled only when
 * asked for and is only ever extended.
 */
#include "MonitorView.h"

#include "MonitorAccessible.h"
#include "platform/LocalTime.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace console {
namespace {

// A burst arrives as one hex line of tens of thousands of characters; it is
// measured and drawn in pieces of this many characters, so that a scrolled
// view draws only the pieces it shows.
constexpr qsizetype kPieceChars = 256;
// One arrow step of the horizontal bar, in pixels; the vertical bar steps by whole lines because
// its values are line indices.
constexpr int kHorizontalStepPx = 20;

// UTF-16 units of valid UTF-8: one per character, two for those beyond the
// basic plane (a four-byte sequence).
std::size_t Utf16Units(const char* bytes, std::size_t n) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Each byte that is not a continuation byte (10xxxxxx) starts a character and counts one,
        // and a four-byte lead (11110xxx) counts one more. Example: C3 A9 gives 1 unit, F0 9F 98
        // 80 gives 2.
        units += (b & 0xC0) != 0x80;
        units += (b & 0xF8) == 0xF0;
    }
    return units;
}

}  // namespace

// starts_ begins as {0}, so even an empty text has one line and LineCount() is never below 1,
// which every clamp to LineCount() - 1 relies on.
MonitorView::MonitorView(QWidget* parent) : QAbstractScrollArea(parent), starts_{0} {
    MonitorAccessible::Install();
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(kHorizontalStepPx);
    UpdateScrollBars();
}

void MonitorView::AppendText(const QString& text, MonitorEntry kind) {
    const QString line = kind == MonitorEntry::Record && timesShown_
                             ? platform::LocalTimeOfDay().toString(QStringLiteral("hh:mm:ss.zzz ")) + text
                             : text;
    // The line the text ends in grows, so it is measured again with the new ones.
    const int grown = LineCount() - 1;
    const std::size_t from = buffer_.size();
    const std::size_t unitsBefore = units_;
    const QByteArray utf8 = line.toUtf8();
    buffer_.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    buffer_.push_back('\n');
    // Only the new bytes are counted, the added line break included; unitsBefore is where the
    // inserted text begins for the accessibility event.
    units_ += Utf16Units(buffer_.data() + from, buffer_.size() - from);
    // Scans only the new bytes; they always end in a line break, so at least one line start is
    // added.
    IndexFrom(from);
    // Widen only ever raises widest_, which is enough because an append never shortens a line.
    Widen(grown);
    UpdateScrollBars();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextInsertEvent inserted(this, static_cast<int>(unitsBefore),
                                            QString::fromUtf8(utf8) + QLatin1Char('\n'));
        QAccessible::updateAccessibility(&inserted);
    }
}

void MonitorView::SetText(const QString& text) {
    // The old text is built only when an assistive tool listens, since the update event needs both
    // texts and building one copies the whole buffer.
    const QString old = QAccessible::isActive() ? Text() : QString();
    const QByteArray utf8 = text.toUtf8();
    buffer_.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    // A day's buffer would otherwise stay reserved after the monitor is cleared.
    buffer_.shrink_to_fit();
    // Back to the single start {0}; unitStarts_ is emptied so IndexUnits rebuilds it from the new
    // text when next asked.
    starts_.assign(1, 0);
    starts_.shrink_to_fit();
    unitStarts_.clear();
    unitStarts_.shrink_to_fit();
    units_ = Utf16Units(buffer_.data(), buffer_.size());
    IndexFrom(0);
    ClearSelection();
    // Measured from zero: the new lines may all be narrower, and Widen alone would keep the old
    // width.
    RemeasureAll();
    UpdateScrollBars();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent updated(this, 0, old, Text());
        QAccessible::updateAccessibility(&updated);
    }
}

QString MonitorView::Text() const { return QString::fromUtf8(buffer_.data(), static_cast<qsizetype>(buffer_.size())); }

QString MonitorView::Line(int i) const {
    if (i < 0 || i >= LineCount()) return {};
    // A line ends one byte before the next line's start, leaving out its break; the last line runs
    // to the end of the buffer.
    const std::size_t begin = starts_[static_cast<std::size_t>(i)];
    const std::size_t end = i + 1 < LineCount() ? starts_[static_cast<std::size_t>(i) + 1] - 1 : buffer_.size();
    return QString::fromUtf8(buffer_.data() + begin, static_cast<qsizetype>(end - begin));
}

void MonitorView::IndexUnits() const {
    if (unitStarts_.empty()) unitStarts_.push_back(0);
    // Adds one entry per line start not yet indexed: the previous entry plus the units of the
    // previous line, its break included. Example: "a\n", a four-byte character and "\n" have
    // starts {0, 2, 7} and unit starts {0, 2, 5}.
    for (std::size_t i = unitStarts_.size(); i < starts_.size(); ++i)
        unitStarts_.push_back(unitStarts_[i - 1] +
                              Utf16Units(buffer_.data() + starts_[i - 1], starts_[i] - starts_[i - 1]));
}

int MonitorView::LineOffset(int i) const {
    IndexUnits();
    return static_cast<int>(unitStarts_[static_cast<std::size_t>(std::clamp(i, 0, LineCount() - 1))]);
}

int MonitorView::LineAtOffset(int at) const {
    IndexUnits();
    const auto after =
        std::upper_bound(unitStarts_.begin(), unitStarts_.end(), static_cast<std::size_t>(std::max(at, 0)));
    return std::clamp(static_cast<int>(after - unitStarts_.begin()) - 1, 0, LineCount() - 1);
}

QString MonitorView::TextBetween(int from, int to) const {
    from = std::clamp(from, 0, CharacterCount());
    to = std::clamp(to, 0, CharacterCount());
    if (from >= to) return {};
    const int first = LineAtOffset(from), last = LineAtOffset(to);
    const std::size_t begin = starts_[static_cast<std::size_t>(first)];
    const std::size_t end = last + 1 < LineCount() ? starts_[static_cast<std::size_t>(last) + 1] : buffer_.size();
    const QString lines = QString::fromUtf8(buffer_.data() + begin, static_cast<qsizetype>(end - begin));
    return lines.mid(from - LineOffset(first), to - from);
}

void MonitorView::IndexFrom(std::size_t from) {
    // Each line break at or after `from` starts a line right after it, so a text ending in a break
    // gets an empty last line.
    for (std::size_t at = buffer_.find('\n', from); at != std::string::npos; at = buffer_.find('\n', at + 1))
        starts_.push_back(at + 1);
}

void MonitorView::Widen(int firstLine) {
    const QFontMetricsF fm(font());
    for (int i = std::max(firstLine, 0); i < LineCount(); ++i)
        widest_ = std::max(widest_, static_cast<int>(std::ceil(fm.horizontalAdvance(Line(i)))));
}

void MonitorView::RemeasureAll() {
    widest_ = 0;
    Widen(0);
}

int MonitorView::LineHeight() const {
    // At least one pixel, since VisibleLines and LineAt divide by it.
    return std::max(1, static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing())));
}

int MonitorView::VisibleLines() const { return std::max(1, (viewport()->height() - kMarginPx) / LineHeight()); }

void MonitorView::UpdateScrollBars() {
    const int visible = VisibleLines();
    verticalScrollBar()->setPageStep(visible);
    // The largest value puts the last line at the bottom of a full page. Example: 100 lines with
    // 20 visible give 0 to 80.
    verticalScrollBar()->setRange(0, std::max(0, LineCount() - visible));
    const int width = viewport()->width();
    horizontalScrollBar()->setPageStep(width);
    // In pixels: the widest line plus a margin on each side, less the viewport width; zero when
    // everything fits.
    horizontalScrollBar()->setRange(0, std::max(0, widest_ + 2 * kMarginPx - width));
}

int MonitorView::LineAt(int y) const {
    const int offset = y - kMarginPx;
    // Rounds toward minus infinity, unlike C++ division. Example: with 16-pixel lines, y 0 gives
    // offset -4 and rows -1, the line above the first one shown, where -4 / 16 would give 0.
    const int rows = offset < 0 ? -1 - (-offset - 1) / LineHeight() : offset / LineHeight();
    return std::clamp(verticalScrollBar()->value() + rows, 0, LineCount() - 1);
}

void MonitorView::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    const QFontMetricsF fm(font());
    const int h = LineHeight();
    const QRect clip = event->rect();
    const qreal left = kMarginPx - horizontalScrollBar()->value();
    const int first = SelectionFirst(), last = SelectionLast();
    int y = kMarginPx;
    // Walks from the first line shown, one line height at a time, until the clip's bottom is
    // passed; lines wholly above the clip are skipped.
    for (int i = verticalScrollBar()->value(); i < LineCount() && y < clip.bottom() + 1; ++i, y += h) {
        if (y + h <= clip.top()) continue;
        const bool selected = i >= first && i <= last && first >= 0;
        if (selected) p.fillRect(QRect(0, y, viewport()->width(), h), palette().brush(QPalette::Highlight));
        p.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QString line = Line(i);
        const qreal baseline = y + fm.ascent();
        qreal x = left;
        // Every piece is measured so x stays exact, but a piece is drawn only when it reaches into
        // the clip, and the walk stops once x passes the clip's right edge.
        for (qsizetype at = 0; at < line.size() && x <= clip.right();) {
            qsizetype n = std::min(kPieceChars, line.size() - at);
            // Never split a character made of two UTF-16 units.
            if (at + n < line.size() && line.at(at + n - 1).isHighSurrogate()) --n;
            const QString piece = line.mid(at, n);
            const qreal w = fm.horizontalAdvance(piece);
            if (x + w >= clip.left()) p.drawText(QPointF(x, baseline), piece);
            x += w;
            at += n;
        }
    }
}

void MonitorView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Read before the range changes, so a view showing the newest line keeps showing it after the
    // resize.
    const bool atEnd = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    UpdateScrollBars();
    if (atEnd) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void MonitorView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // A new font changes the line height and every width, so all lines are measured again.
    if (event->type() == QEvent::FontChange) {
        RemeasureAll();
        UpdateScrollBars();
        viewport()->update();
    }
}

// anchor_ below zero means nothing is selected; anchor_ and cursor_ are set and cleared together.
int MonitorView::SelectionFirst() const { return anchor_ < 0 ? -1 : std::min(anchor_, cursor_); }
int MonitorView::SelectionLast() const { return anchor_ < 0 ? -1 : std::max(anchor_, cursor_); }

void MonitorView::SelectLines(int anchor, int cursor) {
    anchor_ = std::clamp(anchor, 0, LineCount() - 1);
    cursor_ = std::clamp(cursor, 0, LineCount() - 1);
    SelectionChanged();
}

void MonitorView::SelectAll() { SelectLines(0, LineCount() - 1); }

void MonitorView::ClearSelection() {
    anchor_ = cursor_ = -1;
    SelectionChanged();
}

void MonitorView::SelectionChanged() {
    viewport()->update();
    if (!QAccessible::isActive()) return;
    // An assistive tool follows the selection as a range of characters.
    const int last = SelectionLast();
    const int start = anchor_ < 0 ? CharacterCount() : LineOffset(SelectionFirst());
    const int end = anchor_ < 0 ? start : last + 1 < LineCount() ? LineOffset(last + 1) - 1 : CharacterCount();
    QAccessibleTextSelectionEvent selected(this, start, end);
    QAccessible::updateAccessibility(&selected);
}

QString MonitorView::SelectedText() const {
    if (anchor_ < 0) return {};
    const int first = SelectionFirst(), last = SelectionLast();
    const std::size_t begin = starts_[static_cast<std::size_t>(first)];
    // Breaks between selected lines stay; the last line's break is left out.
    const std::size_t end = last + 1 < LineCount() ? starts_[static_cast<std::size_t>(last) + 1] - 1 : buffer_.size();
    return QString::fromUtf8(buffer_.data() + begin, static_cast<qsizetype>(end - begin));
}

void MonitorView::Copy() const {
    // With nothing selected the clipboard keeps what it had.
    if (anchor_ >= 0) QApplication::clipboard()->setText(SelectedText());
}

void MonitorView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    const int line = LineAt(event->position().toPoint().y());
    // Shift extends from the existing anchor; otherwise a single line is selected.
    if (event->modifiers() & Qt::ShiftModifier && anchor_ >= 0)
        SelectLines(anchor_, line);
    else
        SelectLines(line, line);
}

void MonitorView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || anchor_ < 0) return QAbstractScrollArea::mouseMoveEvent(event);
    const int y = event->position().toPoint().y();
    // Dragging past an edge carries the view along, a line a move.
    if (y < 0) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    if (y >= viewport()->height()) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // LineAt clamps the end to a line that exists.
    SelectLines(anchor_, LineAt(y));
}

void MonitorView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy))
        Copy();
    else if (event->matches(QKeySequence::SelectAll))
        SelectAll();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void MonitorView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("复制"), this, &MonitorView::Copy);
    copy->setEnabled(anchor_ >= 0);
    menu.addAction(tr("全选"), this, &MonitorView::SelectAll);
    // Actions added to the view follow a separator; with none, no separator is added.
    if (const QList<QAction*> added = actions(); !added.isEmpty()) {
        menu.addSeparator();
        menu.addActions(added);
    }
    menu.exec(event->globalPos());
}

}  // namespace console
