#pragma once

#include <cstdint>

namespace calib {
struct Result;
}
namespace profile {
struct Profile;
struct RunResult;
}  // namespace profile

namespace console {

class frmMain;

// What the window's other actions tell the records.
class WindowRecords {
public:
    virtual ~WindowRecords() = default;
    // Before an action writes to the module at `station`: false, once said
    // why, when its record could not be kept (the action must not start).
    virtual bool Begin(std::uint8_t station) = 0;
    // An apply begun so has ended: what was asked and what was read back.
    virtual void Applied(const profile::Profile& wanted, const profile::RunResult& result) = 0;
    // Before an action that will write: false, once said why, when no record
    // could be kept.
    virtual bool Ready() = 0;
    // The restart offered after an apply has ended (its record was begun
    // with Ready).
    virtual void Restarted(std::uint8_t station, const profile::RunResult& result) = 0;
    // A calibration got as far as as left (sealed).
    virtual void Calibrated(const calib::Result& result) = 0;
};

// The window's records once installed; null before.
WindowRecords* RecordsOf(frmMain& window);

// Gives the main window its records: every write of its buttons (a value
// set, a restart, a reset) leaves one, into the local file and on to the
// plant database; Ctrl+Shift+R and 工具 open the "记录" window. A store that
// cannot be written refuses the write and says why. Everything made is owned
// by the main window.
void InstallRecords(frmMain& window);

}  // namespace console
