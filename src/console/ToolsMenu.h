#pragma once

#include <QKeySequence>
#include <QString>

#include <functional>

class QAction;

namespace console {

class frmMain;

// The "工具" button's menu: the added windows and actions, each with the
// shortcut that also reaches it shown beside it. Each room adds its own
// entries when it is installed, in the order the menu lists them.
namespace tools {

// `keys` is only shown (the shortcut itself is the room's own); `enabled`,
// when given, is asked each time the menu opens.
QAction* Add(frmMain& window, const QString& text, const QString& keys, std::function<void()> run,
             std::function<bool()> enabled = {});
void AddSeparator(frmMain& window);

// The shortcuts of the windows whose buttons stay hidden, for their
// entries here and for the shortcuts themselves.
QKeySequence TrendKeys();
QKeySequence ScanKeys();

// The entries of the windows whose buttons stay hidden: 实时曲线 and 站点扫描.
void Install(frmMain& window);

}  // namespace tools
}  // namespace console
