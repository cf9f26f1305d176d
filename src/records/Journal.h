#pragma once

// Where a program's records go: first into the local file, then, when the
// station has a plant database, copied there as soon as it can be reached.
// A record is never only in the local file longer than the server is away,
// and a resend never doubles it.

#include "HistoryFilter.h"
#include "LocalStore.h"
#include "PlantDatabase.h"
#include "Record.h"
#include "platform/TickCount.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace records {

class Journal {
public:
    // A server that could not be reached is tried again after this long
    // (and at start and exit), not at every record.
    static constexpr int kRetryMs = 30'000;
    // Records per transaction when catching up.
    static constexpr int kBatch = 500;

    struct Config {
        QString file;      // the local file; empty: the default
        QString database;  // the plant's postgresql:// URL; empty: none
    };
    // [Records] File and Database of `app`'s settings.
    static Config FromSettings(const QString& app);

    Journal();
    ~Journal();

    // The local file opened and writable, the URL good: false with the
    // reason, and no action may start.
    bool Open(const Config& config, QString& why);
    // For a history only: a local file that cannot be written is read as it
    // is, and nothing is sent from it.
    bool OpenForReading(const Config& config, QString& why);
    // The record in the local file (false with why: the caller stops), then
    // its copy when the plant can be tried.
    bool Add(const Record& r, QString& why);
    // Sends every record still waiting now.
    void Sync();
    // The records waiting for the plant database; 0 without one.
    int Pending();
    bool HasPlant() const { return plant_ != nullptr; }
    // From the plant database when there is one and it answers, else from
    // this PC's file.
    std::optional<std::vector<Record>> History(const HistoryFilter& filter, QString& why);
    const LocalStore& Local() const { return local_; }

    // Where a problem with the plant is said: once per problem, not at every
    // retry.
    void SetSay(std::function<void(const QString&)> say) { say_ = std::move(say); }

private:
    void Problem(PlantDatabase::Sent kind, const QString& why);

    LocalStore local_;
    std::unique_ptr<PlantDatabase> plant_;
    bool failing_ = false;
    platform::Tick failedAt_ = 0;
    PlantDatabase::Sent said_ = PlantDatabase::Sent::Done;
    std::function<void(const QString&)> say_;
};

}  // namespace records
