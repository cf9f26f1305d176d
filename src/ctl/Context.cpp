/*
 * Runs every command in one fixed order: its own checks, the records when it is recorded, the port
 * when it opens one, the command wrapped in its record when it keeps one, the statistics, then the
 * records closed.
 */
#include "Context.h"

#include "Stats.h"
#include "line/Exchange.h"
#include "line/Line.h"
#include "profile/Profile.h"
#include "records/Journal.h"

namespace ctl {

Context::Context(Options options, std::FILE* out, std::FILE* err) : Session(std::move(options), out, err) {}

Context::~Context() = default;

Exit Context::Main() {
    Exit code = Prepare();
    if (code != Exit::Done) return code;
    // Records: nothing is written to a module without its record.
    if (IsRecorded(o_.command) && !OpenRecords(code)) return code;
    if (OpensPort()) {
        code = Open(o_.baud, o_.parity, o_.stopBits);
        if (code != Exit::Done) {
            CloseRecords();
            return code;
        }
    }
    const std::optional<records::Kind> kind = RecordKind();
    code = kind ? Recorded(*kind, &Context::Run) : Run();
    // Statistics are written only when asked for and a line exists, and even when the run failed.
    if (o_.stats && line_) WriteStats(line_->Exchange().Stats(), printer_, [this](const QString& line) { Note(line); });
    CloseRecords();
    return code;
}

}  // namespace ctl
