/*
 * Computes an answer window in whole milliseconds: either a multiple of the request's wire time
 * rounded to the nearest, or the wire time of request and reply plus turnaround and optional
 * silence rounded up, then raised to minMs.
 */
#include "AnswerWindow.h"

#include <algorithm>
#include <cstdint>

namespace serial {
namespace {

constexpr long long kUsPerMs = 1000;

// bits × tenths × 100 ÷ rate in whole numbers, so that a tie is a tie.
long long TimesRequestMs(std::size_t requestChars, const LineFormat& format, int tenths) {
    if (format.baud <= 0) return 0;
    const auto num =
        static_cast<std::uint64_t>(FrameBits(requestChars, format)) * static_cast<std::uint64_t>(tenths) * 100;
    const auto den = static_cast<std::uint64_t>(format.baud);
    std::uint64_t q = num / den;
    const std::uint64_t twice = 2 * (num % den);
    // Ties go to even: with den 10, num 45 keeps q at 4, while num 55 moves q from 5 to 6.
    if (twice > den || (twice == den && (q & 1) != 0)) ++q;
    return static_cast<long long>(q);
}

}  // namespace

int AnswerWindow::Ms(std::size_t requestChars, const LineFormat& format) const {
    long long ms = 0;
    if (requestTimesTenths > 0) {
        ms = TimesRequestMs(requestChars, format, requestTimesTenths);
    } else {
        const long long us =
            WireUs(requestChars + replyChars, format) + turnaroundMs * kUsPerMs + (frameEnd ? SilenceUs(format) : 0);
        ms = (us + kUsPerMs - 1) / kUsPerMs;
    }
    return static_cast<int>(std::max<long long>(ms, minMs));
}

}  // namespace serial
