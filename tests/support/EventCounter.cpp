/*
 * Counts events by filtering the application object: installed at construction, removed at
 * destruction, passing each event on unchanged.
 */
#include "EventCounter.h"

#include <QCoreApplication>

EventCounter::EventCounter() { QCoreApplication::instance()->installEventFilter(this); }
EventCounter::~EventCounter() { QCoreApplication::instance()->removeEventFilter(this); }

bool EventCounter::eventFilter(QObject* watched, QEvent* event) {
    ++count_;
    return QObject::eventFilter(watched, event);
}
