/*
 * Registers one accessibility factory that makes any top-level widget of a recorded class read as
 * a window; each Install call adds its window's class.
 */
#include "WindowAccessible.h"

#include <QAccessibleWidget>
#include <QSet>
#include <QWidget>

namespace console {
namespace {

QSet<QString>& WindowClasses() {
    static QSet<QString> classes;
    return classes;
}

QAccessibleInterface* Factory(const QString& key, QObject* object) {
    if (!WindowClasses().contains(key) || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    return widget->isWindow() ? new QAccessibleWidget(widget, QAccessible::Window) : nullptr;
}

}  // namespace

void WindowAccessible::Install(const QWidget& window) {
    // A function-local static, so the factory is installed once however many windows call Install.
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    (void)installed;
    WindowClasses().insert(QString::fromLatin1(window.metaObject()->className()));
}

}  // namespace console
