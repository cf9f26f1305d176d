#include "Journal.h"

#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QStringList>

namespace records {
namespace {}  // namespace

Journal::Config Journal::FromSettings(const QString& app) {
    const QString section = QStringLiteral("Records");
    return {platform::SettingsStore::GetSetting(app, section, QStringLiteral("File")).trimmed(),
            platform::SettingsStore::GetSetting(app, section, QStringLiteral("Database")).trimmed()};
}

Journal::Journal() = default;
Journal::~Journal() = default;

bool Journal::Open(const Config& config, QString& why) {
    if (!config.database.isEmpty()) {
        const auto url = PlantUrl::Parse(config.database, why);
        if (!url) return false;
        plant_ = std::make_unique<PlantDatabase>(*url);
    }
    return local_.Open(config.file.isEmpty() ? LocalStore::DefaultPath() : config.file, why);
}

bool Journal::OpenForReading(const Config& config, QString& why) {
    if (!config.database.isEmpty()) {
        const auto url = PlantUrl::Parse(config.database, why);
        if (!url) return false;
        plant_ = std::make_unique<PlantDatabase>(*url);
    }
    return local_.OpenForReading(config.file.isEmpty() ? LocalStore::DefaultPath() : config.file, why);
}

bool Journal::Add(const Record& r, QString& why) {
    if (!local_.Add(r, why)) return false;
    if (plant_ && (!failing_ || platform::GetTickCount() - failedAt_ >= static_cast<platform::Tick>(kRetryMs))) Sync();
    return true;
}

void Journal::Problem(PlantDatabase::Sent kind, const QString& why) {
    failing_ = true;
    failedAt_ = platform::GetTickCount();
    if (kind == said_) return;
    said_ = kind;
    if (say_) say_(QCoreApplication::translate("records::Journal", "%1; 记录留在本机, 稍后再发送").arg(why));
}

void Journal::Sync() {
    if (!plant_ || local_.ReadOnly()) return;
    for (;;) {
        const std::vector<Record> batch = local_.PendingBatch(kBatch);
        QString why;
        if (batch.empty()) {
            // Nothing waits: the connection is made now all the same, so that
            // a server that will not do is said before the first module, and
            // the first record does not wait for the connection.
            if (const auto s = plant_->Connect(why); s != PlantDatabase::Sent::Done) return Problem(s, why);
            break;
        }
        const PlantDatabase::Sent sent = plant_->Send(batch, why);
        if (sent != PlantDatabase::Sent::Done) return Problem(sent, why);
        QStringList uuids;
        for (const Record& r : batch) uuids << r.uuid;
        // Marked once the server has them: a mark lost here is a resend,
        // which the server takes as a row it already has.
        if (!local_.MarkSent(uuids, why)) return Problem(PlantDatabase::Sent::Refused, why);
    }
    failing_ = false;
    said_ = PlantDatabase::Sent::Done;
}

int Journal::Pending() { return plant_ ? local_.Pending() : 0; }

std::optional<std::vector<Record>> Journal::History(const HistoryFilter& filter, QString& why) {
    if (plant_) {
        if (auto found = plant_->History(filter, why)) return found;
        if (say_) say_(QCoreApplication::translate("records::Journal", "%1; 以下为本机的记录").arg(why));
    }
    return local_.History(filter, why);
}

}  // namespace records
