// kv27-ctl save: a module's configuration as a profile file.

#include "Save.h"

#include "profile/Profile.h"
#include "profile/ProfileFile.h"

#include <QDateTime>

namespace ctl {

// Reads the module's profile, saves it, then prints the header, the path and the profile's fields.
// A failed read returns the status already said. A failed save returns Failure with the file
// error's message, and nothing is printed on standard output.
Exit SaveCommand::Run() {
    const auto station = static_cast<std::uint8_t>(o_.station);
    Exit code = Exit::Done;
    const auto read = AskProfile(station, code);
    if (!read) return code;
    profile::FileError error;
    const QString path = QString::fromStdString(o_.file);
    if (!profile::ProfileFile::Save(path, *read, error)) return Fail(Exit::Failure, error.message);
    Fields fields = Head(station, QDateTime::currentMSecsSinceEpoch());
    fields.emplace_back(QStringLiteral("saved"), path);
    for (auto& field : ProfileFields(*read)) fields.push_back(std::move(field));
    printer_.Write(fields);
    return Exit::Done;
}

}  // namespace ctl
