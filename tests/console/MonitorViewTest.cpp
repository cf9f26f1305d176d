// The monitor widget: its text must read back exactly as the text box it
// replaces read back (the other tests compare monitor text literally), lines
// must be selectable and copyable, and a burst's very long line must paint.
#include "QtPrinters.h"
#include "console/MonitorView.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QImage>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

using console::MonitorView;

struct TextCase {
    const char* name;
    // An unset start means SetText is never called, which differs from an empty start: the "set
    // empty" case calls SetText("") and then appends.
    std::optional<const char*> start;  // SetText first, when given
    // Each entry goes to AppendText in order; the text box gets the same entry with a line break
    // added after it.
    std::vector<const char*> appends;
    const char* expected;
};

// Worked case "set text without a break then append": the text box holds "a", and "b\n" plus the
// added break is inserted at its end, giving "ab\n\n". The monitor must produce the same.
const TextCase kTextCases[] = {
    {"nothing", std::nullopt, {}, ""},
    {"one append", std::nullopt, {"a"}, "a\n"},
    {"line breaks inside",
     std::nullopt,
     {"发送: \n01 02", "接收: \n01 03 02 00 FA 38 07"},
     "发送: \n01 02\n接收: \n01 03 02 00 FA 38 07\n"},
    {"after CLR the next line follows the space", " ", {"发送: \n01 02"}, " 发送: \n01 02\n"},
    {"empty appends", std::nullopt, {"", ""}, "\n\n"},
    {"set text ending in a break", "x\ny\n", {}, "x\ny\n"},
    {"set text then append", "a\n", {"b"}, "a\nb\n"},
    {"set text without a break then append", "a", {"b\n"}, "ab\n\n"},
    {"set empty", "", {"z"}, "z\n"},
};

// The text box the monitor replaces, driven the way the window drove it.
QString AsTextBox(const TextCase& c) {
    QPlainTextEdit box;
    if (c.start) box.setPlainText(QString::fromUtf8(*c.start));
    for (const char* a : c.appends) {
        // A new cursor is moved to End before every insert, so each append lands after all earlier
        // text, including text from setPlainText.
        QTextCursor end(box.document());
        end.movePosition(QTextCursor::End);
        end.insertText(QString::fromUtf8(a) + QLatin1Char('\n'));
    }
    return box.toPlainText();
}

TEST(MonitorView, ReadsBackAsTheTextBoxDid) {
    // A fresh view for each case, so no case sees text left by an earlier one.
    for (const TextCase& c : kTextCases) {
        MonitorView view;
        if (c.start) view.SetText(QString::fromUtf8(*c.start));
        for (const char* a : c.appends) view.AppendText(QString::fromUtf8(a));
        const QString expected = QString::fromUtf8(c.expected);
        EXPECT_EQ(view.Text(), expected) << c.name;
        // Checked against both the literal table text and the text box, so a mistaken expected
        // string in the table fails as well.
        EXPECT_EQ(view.Text(), AsTextBox(c)) << c.name;
        // A trailing break gives a final empty line: "a\n" splits into "a" and "", so the view
        // must report 2 lines. The "nothing" case gives one empty line.
        const QStringList lines = expected.split(QLatin1Char('\n'));
        // An ASSERT rather than an EXPECT, so the loop below never indexes lines past their end.
        ASSERT_EQ(view.LineCount(), lines.size()) << c.name;
        for (int i = 0; i < view.LineCount(); ++i) EXPECT_EQ(view.Line(i), lines[i]) << c.name << " line " << i;
    }
}

class Shown : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(430, 107);  // the monitor's size in the window
        view.show();
        for (int i = 0; i < 40; ++i) view.AppendText(QStringLiteral("line %1").arg(i));
        // Lets the shown view lay out and set its scroll bars before any test reads them.
        QCoreApplication::processEvents();
    }
    int LineHeight() const { return static_cast<int>(std::ceil(QFontMetricsF(view.font()).lineSpacing())); }
    // The middle of the k-th line in view.
    QPoint RowPoint(int k) const { return {20, 4 + k * LineHeight() + LineHeight() / 2}; }
    // The button is Left for press and release and None for a move. The held buttons are Left for
    // press and move, so a move counts as a drag. Events go straight to the viewport with a
    // matching global position.
    void Mouse(QEvent::Type type, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, view.viewport()->mapToGlobal(at), button, held, mods);
        QApplication::sendEvent(view.viewport(), &e);
    }
    QString Clipboard() { return QApplication::clipboard()->text(); }

    MonitorView view;
};

TEST_F(Shown, AnAppendScrollsToTheNewestLine) {
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    // The bar counts in lines, not pixels: the top value plus the rows in a page must reach the
    // last, empty line.
    EXPECT_EQ(bar->maximum() + bar->pageStep(), view.LineCount()) << "the last line is the bottom row";
    // Scrolled away to the top, the next append must still bring the bar back to the bottom.
    bar->setValue(0);
    view.AppendText(QStringLiteral("newest"));
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(Shown, ClickAndShiftClickCopyWholeLines) {
    view.verticalScrollBar()->setValue(10);
    // Cleared first, so text left from an earlier copy cannot match by chance.
    QApplication::clipboard()->clear();
    Mouse(QEvent::MouseButtonPress, RowPoint(1));
    Mouse(QEvent::MouseButtonRelease, RowPoint(1));
    Mouse(QEvent::MouseButtonPress, RowPoint(3), Qt::ShiftModifier);
    Mouse(QEvent::MouseButtonRelease, RowPoint(3), Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), "line 11\nline 12\nline 13");
}

TEST_F(Shown, DraggingUpwardsSelectsTheLinesBetween) {
    view.verticalScrollBar()->setValue(20);
    Mouse(QEvent::MouseButtonPress, RowPoint(4));
    Mouse(QEvent::MouseMove, RowPoint(2));
    Mouse(QEvent::MouseButtonRelease, RowPoint(2));
    EXPECT_EQ(view.SelectionFirst(), 22);
    EXPECT_EQ(view.SelectionLast(), 24);
    view.Copy();
    EXPECT_EQ(Clipboard(), "line 22\nline 23\nline 24");
}

TEST_F(Shown, SelectAllCopiesTheWholeText) {
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    // Select-all copies exactly Text(), trailing break included.
    EXPECT_EQ(Clipboard(), view.Text());
}

TEST_F(Shown, NothingSelectedLeavesTheClipboardAlone) {
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // The text is replaced by one space and nothing is selected, so Ctrl+C must leave "before" in
    // place.
    view.SetText(QStringLiteral(" "));
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), "before");
}

// Pixels of the viewport that are not its background: text was drawn there.
int InkIn(const QImage& image, const QRect& area, QRgb background) {
    // QRect's bottom() and right() are inclusive, so the loops cover every pixel of the area.
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ink += image.pixel(x, y) != background;
    return ink;
}

TEST_F(Shown, ABurstsLongLinePaintsWhereverItIsScrolled) {
    QString burst;
    // There are 20479 two-digit upper-case hex pieces with a space after each, plus "FF": 20479 ×
    // 3 + 2 = 61439 characters.
    for (int i = 0; i < 20480 - 1; ++i) burst += QStringLiteral("%1 ").arg(i % 256, 2, 16, QLatin1Char('0')).toUpper();
    burst += QStringLiteral("FF");
    ASSERT_GT(burst.size(), 61000);
    // Two appends make the label and the burst separate lines. The trailing break leaves an empty
    // last line, so the burst is line LineCount − 2.
    view.AppendText(QStringLiteral("接收: "));
    view.AppendText(burst);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.Line(view.LineCount() - 2), burst);
    EXPECT_TRUE(view.Text().endsWith(burst + "\n"));

    QScrollBar* across = view.horizontalScrollBar();
    ASSERT_TRUE(across->isVisible());
    ASSERT_GT(across->maximum(), 61000) << "the bar reaches the end of the line";
    // The viewport's geometry is given in the view's coordinates, which is where it sits in the
    // image from grab() of the whole view.
    const QRect area = view.viewport()->geometry();
    const QRgb background = view.palette().color(QPalette::Base).rgb();
    // The line is checked at the start, the middle and the very end of the horizontal range.
    for (const int at : {0, across->maximum() / 2, across->maximum()}) {
        across->setValue(at);
        const QImage shot = view.grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_GT(InkIn(shot, area, background), 0) << "scrolled to " << at;
    }
}

}  // namespace
