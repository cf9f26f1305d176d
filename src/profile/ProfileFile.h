#pragma once

// A profile as a file: a small JSON object a technician can read and edit,
//
//   {"format": "kv27-profile", "version": 1, "address": 7, "baud": 19200,
//    "parity": "EVEN", "stop_bits": "1", "offsets": [0.5, -0.3, 0, 1.2]}
//
// where every setting may be left out, offsets are degrees Celsius with at
// most one decimal (null leaves a channel's offset as it is), and the address
// may also be spelt "station", as earlier files have it. Its schema is
// docs/schemas/profile.schema.json. Reading checks
// every field before anything is taken from it: a file is either read whole
// or refused with the field that is wrong and why.

#include "Profile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace profile {

enum class Problem {
    Unreadable,        // the file cannot be opened or read
    Syntax,            // not JSON
    NotAnObject,       // JSON, but not one object
    Format,            // "format" missing or not "kv27-profile"
    Version,           // "version" missing or not a whole number from 1
    NewerVersion,      // written by a newer program: refused, nothing taken
    UnknownKey,        // a key this version does not know
    WrongType,         // a value of the wrong JSON type
    OutOfRange,        // a number the module cannot hold
    UnsupportedValue,  // a value the module has but no PC port runs (43000, 1.5 stop bits)
    Precision,         // not a whole number, or an offset finer than a tenth
    Unwritable,        // the file cannot be written
};

struct FileError {
    Problem problem = Problem::Syntax;
    QString field;    // the key as the file spells it ("baud"), empty for the whole file
    int channel = 0;  // with "offsets": channel 1 to 4, 0 for the list as a whole
    QString message;  // says which field and why, in the installed language
};

class ProfileFile {
    Q_DECLARE_TR_FUNCTIONS(profile::ProfileFile)

public:
    // A profile is a few hundred bytes; Load reads no more than this, so that
    // a wrong path (a log of gigabytes, a device) cannot fill the memory.
    static constexpr qint64 kMostBytes = 1024 * 1024;

    // The profile the text holds, or nullopt with `error` saying why not.
    static std::optional<Profile> Parse(const QByteArray& json, FileError& error);
    static std::optional<Profile> Load(const QString& path, FileError& error);

    // The profile as the file holds it; keys in the order a reader expects.
    static QByteArray Json(const Profile& profile);
    // Writes the whole file or nothing (an earlier file stays as it was). A
    // profile the reader would refuse is not written.
    static bool Save(const QString& path, const Profile& profile, FileError& error);

    // Why the profile's values could not be read back from a file, if they could not.
    static std::optional<FileError> Check(const Profile& profile);

    // The values as the file and the messages show them: 19200, "EVEN", "1", 0.5.
    static QString BaudText(std::uint32_t baud);
    static QString ParityText(std::uint8_t position);
    static QString StopBitsText(std::uint8_t position);
    static QString OffsetText(std::int16_t tenths);

    // What a profile holds as kv27-ctl's JSON and the records name it, in
    // that order: address, baud, parity, stop_bits (those known), then the
    // offsets in degrees (null where unknown).
    static std::vector<std::pair<QString, QJsonValue>> JsonFields(const Profile& profile);
};

}  // namespace profile
