#pragma once

#include "Session.h"
#include "profile/ProfileRunner.h"
#include "records/Journal.h"
#include "records/RecordBuilder.h"
#include "protocol/RegisterMap.h"

#include <QJsonObject>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace profile {
struct Profile;
}
namespace calib {
struct Result;
}
namespace records {
class Journal;
}

namespace ctl {

// What every kv27-ctl command shares above its line: the records, the
// module's configuration as a profile, and the steps around every run
// (a check before the port is touched, the records, the port, the
// statistics), taken here once. A command is a class of its own over it:
// its name and its run.
class Context : public Session {
    Q_OBJECT
public:
    Context(Options options, std::FILE* out, std::FILE* err);
    ~Context() override;

    // The command's name as it is typed ("read").
    virtual std::string_view Name() const = 0;
    // The whole run: the check before the port, the records, the port, the
    // command, the statistics, and how it ended.
    Exit Main();

protected:
    // The command's own work, once the port is open (when it takes one).
    virtual Exit Run() = 0;
    // Before the records and the port: what can be said wrong without them.
    virtual Exit Prepare() { return Exit::Done; }
    // Whether the line opens before Run: false for the commands that take
    // no port, or find their ports themselves.
    virtual bool OpensPort() const { return true; }
    // The record kept around Run; none: no record, or one per module.
    virtual std::optional<records::Kind> RecordKind() const { return std::nullopt; }
    // The profile the command writes (apply, commission), for its record.
    virtual const profile::Profile* Wanted() const { return nullptr; }

    // restart and reset (and apply --restart): the guarded writes.
    Exit Guarded(bool restart);
    // Writes what `wanted` holds and `current` lacks, in the order that
    // cannot strand the module; the PC follows its line, `station` its address.
    bool WriteProfile(const profile::Profile& wanted, const profile::Profile& current, std::uint8_t& station,
                      Exit& code);
    // The module's whole configuration, as a profile holds it.
    std::optional<profile::Profile> AskProfile(std::uint8_t station, Exit& code);
    Fields ProfileFields(const profile::Profile& p) const;

    // The records (Recording.cpp). Opened before the port: false with the
    // exit status once said why, and then nothing is written to a module.
    bool OpenRecords(Exit& code);
    // The records to read (history, certificate verify): the settings' database
    // or --records; false with the exit status once said why.
    bool ReadRecords(records::Journal& journal, Exit& code);
    // Where the records are (the settings' database or --records), the URL checked.
    bool RecordsConfig(records::Journal::Config& config, Exit& code);
    // The journal's words said as the tool's notes ("records: ...").
    void SayFrom(records::Journal& journal);
    // Runs `action` and keeps its record: the module, its line and values
    // before and after, how it ended.
    Exit Recorded(records::Kind kind, Exit (Context::*action)());
    // commission: each module's row as its record.
    void RecordRow(const Fields& row);
    // commission: the module's serial number before it is written (asked
    // with --ask-serial); false when none will come (end of input, Ctrl+C).
    bool TakeSerial(std::uint8_t station);
    std::optional<QString> ReadInputLine();
    // calibrate: what the run found and left, for its record.
    void KeepCalibration(const calib::Result& result);
    // The plant's copies still waiting, sent before the program ends.
    void CloseRecords();
    // The PC's line and the station, as the records keep them.
    profile::Profile LineNow(int station) const;
    // set: the value written, or the offsets known, as a profile holds them.
    static profile::Profile SettingProfile(SetWhat what, std::uint16_t value);
    static profile::Profile OffsetsProfile(const std::array<std::int16_t, kv27::kChannelCount>& tenths,
                                           const std::array<bool, kv27::kChannelCount>& known);
    bool Keep(const records::Record& record);

    // The records: where they go, what the command found, wrote and said meanwhile.
    std::unique_ptr<records::Journal> journal_;
    QString moduleSerial_;       // commission: the module's in hand
    bool recordFailed_ = false;  // a record could not be kept: stop writing modules
    // What the command hands the records' builder, as it goes.
    struct ForRecord {
        std::optional<int> moduleId;
        records::Values values;           // set: read before, written, read back; apply: before
        profile::RunResult applied;       // apply: what was read back, what differs, where it answers
        records::Calibrated calibration;  // calibrate: the channels and the certificate
        bool refused = false;             // calibrate: worked out, not written
    };
    ForRecord forRecord_;
};

}  // namespace ctl
