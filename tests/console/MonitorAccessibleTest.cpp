// The monitor as an assistive tool reads it through Qt's accessibility
// interfaces: its whole text, its lines and its selection, counted in the
// UTF-16 characters those interfaces use.
#include "QtPrinters.h"
#include "console/MonitorView.h"

#include <QAccessible>
#include <QAccessibleInterface>

#include <gtest/gtest.h>

#include <vector>

namespace {

using console::MonitorView;

// Both helpers assume Qt gives the view an interface; only the first test checks that.
QAccessibleInterface* Iface(MonitorView& view) { return QAccessible::queryAccessibleInterface(&view); }
QAccessibleTextInterface* TextOf(MonitorView& view) { return Iface(view)->textInterface(); }

TEST(MonitorAccessible, IsAReadOnlyMultiLineTextWithItsName) {
    MonitorView view;
    view.setAccessibleName(QStringLiteral("通讯监视"));
    QAccessibleInterface* iface = Iface(view);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    EXPECT_TRUE(iface->state().readOnly);
    EXPECT_TRUE(iface->state().multiLine);
    EXPECT_EQ(iface->text(QAccessible::Name), "通讯监视");
    EXPECT_NE(iface->textInterface(), nullptr);
}

// A case is the texts appended after the start line; the name labels failures.
struct LineCase {
    const char* name;
    std::vector<const char*> appends;
};

// Lines with characters of one, two (CJK: three UTF-8 bytes, one unit) and
// four UTF-8 bytes (two units), so that byte, character and unit counts differ.
const LineCase kLineCases[] = {
    {"empty", {}},
    {"frames", {"发送: \n01 03 00 28 00 01 04 02", "接收: \n01 03 02 00 FA 38 07"}},
    {"beyond the basic plane", {"a\U0001D11Eb", "温度 \U0001F321 25", ""}},
};

TEST(MonitorAccessible, TextAndLinesReadBackInUnitsAsAQString) {
    for (const LineCase& c : kLineCases) {
        MonitorView view;
        view.SetText(QStringLiteral("本软件不支持43000波特率\n"));
        for (const char* a : c.appends) view.AppendText(QString::fromUtf8(a));
        QAccessibleTextInterface* text = TextOf(view);
        const QString whole = view.Text();
        // characterCount is compared with QString::size, which counts UTF-16 units, so a character
        // beyond the basic plane counts as two.
        EXPECT_EQ(text->characterCount(), whole.size()) << c.name;
        // The loops after this take starts every third unit and ends every fifth from there,
        // including empty pieces and cuts that can fall inside a surrogate pair; each piece must
        // equal QString::mid.
        EXPECT_EQ(text->text(0, text->characterCount()), whole) << c.name;
        // Every piece of the text, wherever it starts and ends.
        for (int from = 0; from <= whole.size(); from += 3)
            for (int to = from; to <= whole.size(); to += 5)
                ASSERT_EQ(text->text(from, to), whole.mid(from, to - from)) << c.name << " " << from << ".." << to;
        // Every offset reads its whole line, with the line's break.
        int lineStart = 0;
        for (const QString& line : whole.split(QLatin1Char('\n'))) {
            // A line gets its break in the expected text unless it is the last piece, which split
            // leaves with no break after it.
            const QString expected = lineStart + line.size() < whole.size() ? line + QLatin1Char('\n') : line;
            for (int at = lineStart; at <= lineStart + line.size() && at <= whole.size(); ++at) {
                // start and end begin at -2 so a call that leaves them unset fails the checks.
                int start = -2, end = -2;
                ASSERT_EQ(text->textAtOffset(at, QAccessible::LineBoundary, &start, &end), expected)
                    << c.name << " at " << at;
                EXPECT_EQ(start, lineStart) << c.name;
                EXPECT_EQ(end, lineStart + expected.size()) << c.name;
            }
            // Moves past the line and its one-unit break.
            lineStart += line.size() + 1;
        }
    }
}

TEST(MonitorAccessible, NeighbouringLinesAndCharacters) {
    MonitorView view;
    view.SetText(QStringLiteral("发送: \n01 02\n接收: \n"));
    QAccessibleTextInterface* text = TextOf(view);
    int start = 0, end = 0;
    // "发送: \n" is five units, so the second line starts at 5 and holds offset 6; that line is six
    // units, so the line after it starts at 5 + 6 = 11.
    EXPECT_EQ(text->textBeforeOffset(6, QAccessible::LineBoundary, &start, &end), "发送: \n");
    EXPECT_EQ(text->textAfterOffset(6, QAccessible::LineBoundary, &start, &end), "接收: \n");
    EXPECT_EQ(start, 11);
    EXPECT_EQ(text->textBeforeOffset(2, QAccessible::LineBoundary, &start, &end), "")
        << "nothing before the first line";
    EXPECT_EQ(text->textAtOffset(6, QAccessible::CharBoundary, &start, &end), "1");
    EXPECT_EQ(text->textAtOffset(6, QAccessible::WordBoundary, &start, &end), "01");
    EXPECT_EQ(start, 5);
    EXPECT_EQ(text->textAtOffset(0, QAccessible::NoBoundary, &start, &end), view.Text());
}

TEST(MonitorAccessible, SelectionIsWholeLinesEitherWay) {
    MonitorView view;
    view.SetText(QStringLiteral("line 0\nline 1\nline 2\n"));
    QAccessibleTextInterface* text = TextOf(view);
    EXPECT_EQ(text->selectionCount(), 0);
    EXPECT_EQ(text->cursorPosition(), view.Text().size()) << "the caret stands at the end";

    view.SelectLines(2, 1);
    int start = -1, end = -1;
    ASSERT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(start, 7);
    EXPECT_EQ(end, 20);
    EXPECT_EQ(text->text(start, end), view.SelectedText());

    text->setSelection(0, 2, 9);  // inside line 0 to inside line 1
    EXPECT_EQ(view.SelectionFirst(), 0);
    EXPECT_EQ(view.SelectionLast(), 1);
    // Removing it leaves no selection, with -1 as the first selected line.
    text->removeSelection(0);
    EXPECT_EQ(view.SelectionFirst(), -1);
    EXPECT_EQ(text->selectionCount(), 0);
}

}  // namespace
