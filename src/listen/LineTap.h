#pragma once

// The one place where listening meets the line's lease: borrows the whole
// line, so that no exchange reads or writes while it listens (the window's
// sending buttons wait as during any held line), starts the listener on the
// lease's port once the request in flight has ended, and gives the line back
// when listening stops or the line is lost.

#include <QObject>

#include <memory>

namespace line {
class Lease;
class Line;
}  // namespace line

namespace listen {

class Listener;

class LineTap : public QObject {
    Q_OBJECT
public:
    // The line and the listener outlive the tap.
    LineTap(line::Line& line, Listener& listener, QObject* parent = nullptr);
    ~LineTap() override;

    // False when the port is closed or another borrower holds the line.
    bool Start();
    // Listening ends (the frames held go out) and the line goes back.
    void Stop();
    bool Active() const { return lease_ != nullptr; }

signals:
    // The listener runs.
    void Started();
    // The line was lost (the device went away): listening has ended.
    void Lost();

private:
    void Begin();
    void OnLost();

    line::Line& line_;
    Listener& listener_;
    std::unique_ptr<line::Lease> lease_;
};

}  // namespace listen
