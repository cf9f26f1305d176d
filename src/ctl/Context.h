#pragma once

#include "CommandLine.h"
#include "Link.h"
#include "Printer.h"
#include "records/Record.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace serial {
class PortMap;
class SerialLibrary;
class QtSerialLibrary;
}  // namespace serial
namespace ctl {
class NetworkModule;
}
namespace line {
class Line;
}
namespace profile {
struct Profile;
}
namespace calib {
class Calibration;
}
namespace records {
class Journal;
}

namespace ctl {

// What every kv27-ctl command shares: the options, standard error, the
// printer, the line and its requests, the records. A command is a class of
// its own over it (its name, its run); the steps around every run (a check
// before the port is touched, the records, the port, the statistics) are
// taken here, once.
class Context : public QObject {
    Q_OBJECT
public:
    // Whose settings hold the COM map and the module's guard values.
    static constexpr const char* kConsoleApp = "kv27-console";

    Context(Options options, std::FILE* out, std::FILE* err);
    ~Context() override;

    // The command's name as it is typed ("read").
    virtual std::string_view Name() const = 0;
    // The whole run: the check before the port, the records, the port, the
    // command, the statistics, and how it ended.
    Exit Main();
    // SIGINT or SIGTERM: a watch ends after the reading in flight, with its
    // summary; anything else ends after the request in flight.
    void Interrupt();

protected:
    using Temperatures = std::array<std::optional<std::int16_t>, 4>;

    // The command's own work, once the port is open (when it takes one).
    virtual Exit Run() = 0;
    // Before the records and the port: what can be said wrong without them.
    virtual Exit Prepare() { return Exit::Done; }
    // Whether the line opens before Run: false for the commands that take
    // no port, or find their ports themselves.
    virtual bool OpensPort() const { return true; }
    // The record kept around Run; none: no record, or one per module.
    virtual std::optional<records::Kind> RecordKind() const { return std::nullopt; }

    Exit Open(std::uint32_t baud, int parity, int stopBits);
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
    void KeepCalibration(const calib::Calibration& procedure, bool refused);
    // The plant's copies still waiting, sent before the program ends.
    void CloseRecords();
    // The PC's line and the station, as the records keep them.
    QJsonObject LineNow(int station) const;
    bool Keep(const records::Record& record);

    // One request, unless interrupted (Exit::Failure then).
    Reply Call(const Bytes& request);
    // Steps that belong together, on the line's sequencer: stops at the
    // first failure, says why on standard error; the line follows the module
    // to new settings (through Open).
    bool RunSteps(std::vector<line::Step> steps, std::uint8_t station, Exit& code);
    // Says on standard error why a request failed; its exit status.
    Exit Say(const Reply& reply, std::uint8_t station);
    // One request; on failure says why on standard error.
    std::optional<Bytes> Ask(const Bytes& request, std::uint8_t station, Exit& code);
    std::optional<std::uint16_t> AskValue(const Bytes& request, std::uint8_t station, Exit& code);
    // A failure is left to the caller to say; `failed` (when given) gets its reply.
    std::optional<Temperatures> AskTemperatures(std::uint8_t station, Exit& code, qint64* at = nullptr,
                                                Reply* failed = nullptr);
    std::optional<std::array<std::int16_t, 4>> AskOffsets(std::uint8_t station, Exit& code);
    Exit CheckBack(const QString& what, std::uint16_t written, std::uint16_t read);

    // One line on standard error.
    void Note(const QString& message);
    // Progress on standard error: rewritten in place on a terminal, else one
    // line each.
    void Status(const QString& text);
    // Progress while a command waits: on a terminal as Status, else nothing.
    void Progress(const QString& text);
    // Takes the progress line off the terminal before a result is written.
    void EndProgress();
    Exit Fail(Exit code, const QString& message);
    // The line library for `map`: its serial ports, and any network line in
    // it. Fails (said) only when a network line's module cannot be loaded.
    Exit MakeLibrary(serial::PortMap map);
    // The network module, loaded on first use; nullptr after saying why not.
    const NetworkModule* Network(Exit& code);
    QString PortName() const;
    Fields Head(std::uint8_t station, qint64 epochMs) const;
    void WaitMs(int ms);

    Options o_;
    std::FILE* err_;
    Printer printer_;
    std::unique_ptr<serial::QtSerialLibrary> library_;
    std::unique_ptr<NetworkModule> netModule_;    // loaded for the first network line
    std::unique_ptr<serial::SerialLibrary> net_;  // over library_ when the map has a network line
    std::unique_ptr<line::Line> line_;
    std::unique_ptr<Link> link_;
    int portNumber_ = 0;
    bool opened_ = false;  // the port has opened once: later opens are the same adapter
    QString device_;
    bool interrupted_ = false;
    QObject* waiting_ = nullptr;  // the event loop a wait runs, for Interrupt
    bool statusOpen_ = false;     // a status line on the terminal awaits its line end
    Exit followed_ = Exit::Done;  // how the last reopen to follow the module went
    // The records: where they go, what the command wrote and said meanwhile.
    std::unique_ptr<records::Journal> journal_;
    std::vector<Fields> printed_;
    QStringList notes_;
    QString moduleSerial_;       // commission: the module's in hand
    bool recordFailed_ = false;  // a record could not be kept: stop writing modules
    QJsonObject calibration_;    // calibrate: the channels, for the record's details
    bool calibrationRefused_ = false;
};

}  // namespace ctl
