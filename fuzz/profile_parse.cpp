// A profile file's text, as a technician may have edited it. Whatever the
// text, it is read or refused with a reason; what is read is a profile the
// module can take, and written out and read again it is the same profile.

#include "Check.h"
#include "profile/ProfileFile.h"

#include <cstddef>
#include <cstdint>

using profile::FileError;
using profile::ProfileFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    FileError error;
    const std::optional<profile::Profile> read = ProfileFile::Parse(text, error);
    if (!read) {
        KV27_CHECK(!error.message.isEmpty());
        KV27_CHECK(error.channel >= 0 && error.channel <= 4);
        return 0;
    }
    KV27_CHECK(!ProfileFile::Check(*read).has_value());
    FileError again;
    const std::optional<profile::Profile> back = ProfileFile::Parse(ProfileFile::Json(*read), again);
    KV27_CHECK(back.has_value());
    KV27_CHECK(*back == *read);
    return 0;
}
