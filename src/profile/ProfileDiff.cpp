/*
 * Compares a wanted profile field by field with one read back from a module. Each mismatch becomes
 * a Difference whose two values are texts made by ProfileFile's formatters. Describe turns one
 * Difference into a translated line.
 */
#include "ProfileDiff.h"

#include "ProfileFile.h"

namespace profile {
namespace {

template <class T, class Text>
void Compare(std::vector<Difference>& out, const char* field, int channel, const std::optional<T>& wanted,
             const std::optional<T>& found, Text text) {
    // Only settings the wanted profile names are compared. A wanted value with nothing read back
    // still differs, because an empty optional never equals a set one.
    if (!wanted || wanted == found) return;
    // found stays empty when nothing was read, and Describe reports that as not read back.
    out.push_back({QString::fromLatin1(field), channel, text(*wanted), found ? text(*found) : QString()});
}

}  // namespace

std::vector<Difference> ProfileDiff::Compare(const Profile& wanted, const Profile& readBack) {
    std::vector<Difference> out;
    profile::Compare(out, "address", 0, wanted.station, readBack.station,
                     [](std::uint8_t v) { return QString::number(v); });
    profile::Compare(out, "baud", 0, wanted.baud, readBack.baud, ProfileFile::BaudText);
    profile::Compare(out, "parity", 0, wanted.parity, readBack.parity, ProfileFile::ParityText);
    profile::Compare(out, "stop_bits", 0, wanted.stopBits, readBack.stopBits, ProfileFile::StopBitsText);
    for (int ch = 1; ch <= kv27::kChannelCount; ++ch) {
        const auto i = static_cast<std::size_t>(ch - 1);
        profile::Compare(out, "offsets", ch, wanted.offsets[i], readBack.offsets[i], ProfileFile::OffsetText);
    }
    return out;
}

QString ProfileDiff::Describe(const Difference& d) {
    // Channel 0 marks a line setting, so only offsets get a channel appended to the key.
    const QString where = d.channel > 0 ? tr("%1 通道%2").arg(d.field).arg(d.channel) : d.field;
    if (d.found.isEmpty()) return tr("%1: 应为 %2, 未能读回").arg(where, d.wanted);
    return tr("%1: 应为 %2, 读回 %3").arg(where, d.wanted, d.found);
}

}  // namespace profile
