/*
 * Sizes a table or tree view so each column fits its header and sample text. The view's minimum
 * size holds all columns, the header, the given number of rows and the frame.
 */
#include "WholeTable.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTreeView>

#include <algorithm>

namespace platform {
namespace {

// Room around a cell's text, as the styles draw it.
constexpr int kCellPaddingPx = 12;

}  // namespace

void KeepWhole(QAbstractItemView& view, int rows, const QStringList& widest) {
    auto* table = qobject_cast<QTableView*>(&view);
    auto* tree = qobject_cast<QTreeView*>(&view);
    QHeaderView* header = table ? table->horizontalHeader() : tree ? tree->header() : nullptr;
    // Views that are neither tables nor trees have no header to measure and are left as they are.
    if (!header) return;
    const QFontMetrics metrics = view.fontMetrics();
    int width = 0;
    for (int c = 0; c < header->count(); ++c) {
        const QString sample = c < widest.size() ? widest[c] : QString();
        // With a hint of 60 and a text advance of 70, the column gets max(60, 70 + 12) = 82
        // pixels.
        const int column = std::max(header->sectionSizeHint(c), metrics.horizontalAdvance(sample) + kCellPaddingPx);
        // Only interactive sections are resized; stretched or fixed ones keep their size but still
        // count toward the width.
        if (header->sectionResizeMode(c) == QHeaderView::Interactive) header->resizeSection(c, column);
        width += column;
    }
    // A 16-pixel font height gives rows of 16 + 6 = 22 pixels.
    int rowHeight = metrics.height() + kCellPaddingPx / 2;
    if (table) {
        rowHeight = std::max(rowHeight, table->verticalHeader()->defaultSectionSize());
        if (table->verticalHeader()->isVisible()) width += table->verticalHeader()->sizeHint().width();
    }
    const int frame = 2 * view.frameWidth();
    // Room for a scroll bar is added to the width only.
    const int scrollBar = view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &view);
    view.setMinimumSize(width + frame + scrollBar, header->sizeHint().height() + rows * rowHeight + frame);
}

}  // namespace platform
