/*
 * Reads and checks the profile file named by the options before any port work, keeping it for the
 * shared context to write. Prepare stops with a usage exit when the file does not load or, for
 * commission, names no station; otherwise Wanted returns the kept copy.
 */
#include "ProfileCommand.h"

#include "profile/Profile.h"
#include "profile/ProfileFile.h"

namespace ctl {

ProfileCommand::ProfileCommand(Options options, std::FILE* out, std::FILE* err)
    : Context(std::move(options), out, err) {}

ProfileCommand::~ProfileCommand() = default;

Exit ProfileCommand::Prepare() {
    profile::FileError error;
    const QString path = QString::fromStdString(o_.file);
    auto wanted = profile::ProfileFile::Load(path, error);
    if (!wanted) return Fail(Exit::Usage, QStringLiteral("%1: %2").arg(path, error.message));
    if (o_.command == Command::Commission && !wanted->station)
        return Fail(Exit::Usage, QStringLiteral("%1: a profile to commission with names its address").arg(path));
    // The command owns its own copy, so Wanted stays valid for the whole run.
    wanted_ = std::make_unique<profile::Profile>(*wanted);
    return Exit::Done;
}

}  // namespace ctl
