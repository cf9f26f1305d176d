#include "ToolsMenu.h"
#include "ControlNames.h"

#include "frmMain.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>

namespace console::tools {
namespace {

QMenu& Menu(frmMain& window) {
    QPushButton* button = window.Ui().Button(QString::fromLatin1(names::cmdTools));
    if (!button->menu()) {
        auto* menu = new QMenu(button);
        menu->setObjectName(QStringLiteral("toolsMenu"));
        button->setMenu(menu);
    }
    return *button->menu();
}

// A hidden button's entry: it does what the button does, when the button would.
void AddHidden(frmMain& window, const char* name, const QKeySequence& keys) {
    QPushButton* button = window.Ui().Button(QString::fromLatin1(name));
    Add(
        window, button->text(), keys.toString(QKeySequence::PortableText), [button] { button->click(); },
        [button] { return button->isEnabled(); });
}

}  // namespace

QAction* Add(frmMain& window, const QString& text, const QString& keys, std::function<void()> run,
             std::function<bool()> enabled) {
    QMenu& menu = Menu(window);
    // The key text after a tab stands in the menu's shortcut column; the
    // action holds no shortcut of its own, which would clash with the room's.
    QAction* action = menu.addAction(keys.isEmpty() ? text : text + QLatin1Char('\t') + keys);
    QObject::connect(action, &QAction::triggered, &window, std::move(run));
    if (enabled)
        QObject::connect(&menu, &QMenu::aboutToShow, action,
                         [action, enabled = std::move(enabled)] { action->setEnabled(enabled()); });
    return action;
}

void AddSeparator(frmMain& window) { Menu(window).addSeparator(); }

QKeySequence TrendKeys() { return QKeySequence(Qt::CTRL | Qt::Key_T); }
QKeySequence ScanKeys() { return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F); }

void Install(frmMain& window) {
    AddHidden(window, names::cmdTrend, TrendKeys());
    AddHidden(window, names::cmdScan, ScanKeys());
}

}  // namespace console::tools
