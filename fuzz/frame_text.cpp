// Frame text as a user or a settings file could give it: parsing must refuse
// what it cannot read exactly, and what it accepts must survive display and
// re-parsing unchanged.

#include "Check.h"
#include "Module1.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace kv27;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    Bytes bytes;
    std::size_t bad = static_cast<std::size_t>(-1);
    const HexTextResult r = ParseHexText(text, ' ', bytes, &bad);
    if (r == HexTextResult::Ok) {
        // One byte per piece: the pieces are what lies between single spaces once
        // the ends are trimmed.
        std::string_view trimmed = text;
        while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
        while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
        const std::size_t pieces = trimmed.empty() ? 0 : std::count(trimmed.begin(), trimmed.end(), ' ') + 1;
        KV27_CHECK(bytes.size() == pieces);

        const std::string shown = GetHEXString(bytes);
        KV27_CHECK(shown.size() == (bytes.empty() ? 0 : bytes.size() * 3 - 1));
        Bytes again;
        KV27_CHECK(ParseHexText(shown, ' ', again) == HexTextResult::Ok);
        KV27_CHECK(again == bytes);

        const auto frame = BuildRequestFrame(text);
        KV27_CHECK(frame.has_value() == !bytes.empty());
        if (frame) {
            KV27_CHECK(frame->size() == bytes.size() + 2);
            KV27_CHECK(std::equal(bytes.begin(), bytes.end(), frame->begin()));
            KV27_CHECK(CheckCRC(*frame, frame->size()));
        }
    } else {
        KV27_CHECK(bad != static_cast<std::size_t>(-1));
        KV27_CHECK(!GetByteArrForHexString(text).has_value());
        KV27_CHECK(!BuildRequestFrame(text).has_value());
    }

    // Other delimiters the parser may be handed; only crashes matter there.
    if (size > 0) {
        Bytes other;
        ParseHexText(text.substr(1), static_cast<char>(data[0]), other);
    }

    if (const auto v = ParseHex16(text)) {
        // Whatever it accepts reads back the same in its canonical form.
        char canonical[8];
        std::snprintf(canonical, sizeof canonical, "0x%04X", *v);
        KV27_CHECK(ParseHex16(canonical) == v);
    }
    return 0;
}
