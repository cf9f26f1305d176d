#pragma once

#include "Commands.h"
#include "records/Journal.h"
#include "records/RecordBuilder.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <cstdint>
#include <functional>
#include <optional>

namespace line {
struct Result;
}
namespace profile {
struct Profile;
struct RunResult;
}  // namespace profile
namespace records {
class RecordsWindow;
}

namespace console {

class RecordCopier;
class frmMain;

// The window's records: the journal (the local file here, the plant's copy
// on a thread of its own) and the 记录 window over it, for as long as the
// main window lives. Every action that writes hands its domain result to the
// records' builder through here; a store that cannot be written refuses the
// write and says why.
class WindowRecords : public QObject {
    Q_OBJECT
public:
    explicit WindowRecords(frmMain& window);
    ~WindowRecords() override;

    // Before an action that will write: false, once said why, when no record
    // could be kept.
    bool Ready();
    // Before an apply to the module at `station`; as Ready.
    bool Begin(std::uint8_t station);
    // An apply begun so has ended: what was asked and what was read back.
    void Applied(const profile::Profile& wanted, const profile::RunResult& result);
    // The restart offered after an apply has ended (its record was begun
    // with Ready).
    void Restarted(std::uint8_t station, const profile::RunResult& result);
    // A calibration got as far as as left.
    void Calibrated(const records::Subject& subject, const records::Calibrated& done);
    // A button's write: what hears how it ended, or nothing when the write
    // must not go out (said why).
    std::optional<std::function<void(const line::Result&)>> Write(Writes writes, std::uint8_t station,
                                                                  const profile::Profile& written);

    // The 记录 window, made by the tool window's installer.
    records::RecordsWindow* MakeView(QWidget& owner);
    // Each time the 记录 window is brought up.
    void Opened();

private:
    records::RecordBuilder Builder() const;
    void Keep(const records::Record& record);
    void ShowPending();

    records::Journal journal_;
    QThread thread_;
    RecordCopier* copier_ = nullptr;  // on thread_ while it runs
    bool opened_ = false;
    QString why_;
    QString operator_;
    QPointer<records::RecordsWindow> view_;
    std::uint8_t applyStation_ = 0;
};

}  // namespace console
