#pragma once

#include <QObject>

// Counts every event the application delivers while it lives: a line that
// keeps signalling shows up here however fast the machine is.
class EventCounter : public QObject {
public:
    EventCounter();
    ~EventCounter() override;
    long count() const { return count_; }
    void reset() { count_ = 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    long count_ = 0;
};
