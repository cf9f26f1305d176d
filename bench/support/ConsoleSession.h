#pragma once

#include "TestConsole.h"
#include "BenchSupport.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace console {
class frmMain;
}
namespace startup {
class LazySerialLibrary;
class WindowAhead;
}  // namespace startup

namespace bench {

// The console as its own main() starts it: splash first, the main window 1.5 s
// later, settings under the name "kv27-console", the line library made while
// the splash stands, the main window made behind the splash and shown when it
// hands over. Settings are private to the run: [Ports] COM1 is the
// given device, the saved port position 0 and baud position 5 (9600), so the
// window comes up with that port selected. The port map comes from the
// settings and the system as the console's own main() loads it.
class ConsoleSession {
public:
    static constexpr const char* kApp = "kv27-console";

    // Call after the QApplication exists.
    explicit ConsoleSession(const std::string& device);
    ~ConsoleSession();

    // Runs the start-up procedure; due runs when the splash asks for the main
    // window, beforeShow sees the main window right after it is created (behind
    // the splash) and before it is shown.
    void Start(std::function<void(console::frmMain&)> beforeShow = {}, std::function<void()> due = {});
    // Waits in the event loop until the main window exists (false after ms).
    bool WaitForWindow(int ms);
    TestConsole* Window() const { return window_; }
    // Clicks the window's open button; true when the port is open.
    bool OpenPort();

private:
    PrivateSettings settings_;
    std::unique_ptr<startup::LazySerialLibrary> library_;
    // Set when the window is shown: until then it belongs to the making ahead.
    TestConsole* window_ = nullptr;
    std::unique_ptr<startup::WindowAhead> ahead_;
};

}  // namespace bench
