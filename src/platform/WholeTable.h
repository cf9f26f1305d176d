#pragma once

#include <QStringList>

class QAbstractItemView;

namespace platform {

// A tool window's table is its reason to be: shrunk below a few rows or with
// a column cut it shows nothing useful. This sets each column no narrower
// than its header and its widest usual text (`widest`, one per column; empty:
// the header alone), and the view no smaller than those columns side by side
// and `rows` rows under the header. The window's layout then keeps the window
// at least that large. For a QTableView or a QTreeView.
void KeepWhole(QAbstractItemView& view, int rows, const QStringList& widest);

}  // namespace platform
