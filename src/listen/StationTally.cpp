#include "StationTally.h"

namespace listen {
namespace {

constexpr std::int64_t kUsPerMs = 1000;

}  // namespace

void StationTally::Add(const Frame& frame) {
    // Noise has no station of its own: it counts under whatever its first
    // byte says, as the frame list shows it.
    const std::uint8_t station = frame.Station();
    switch (frame.status) {
        case Status::Good:
            if (frame.direction == Direction::Request) {
                stats_.Count(station, line::LinkEvent::Sent);
            } else {
                stats_.Count(station, line::LinkEvent::Answered);
            }
            break;
        case Status::Unanswered:
            stats_.Count(station, line::LinkEvent::Sent);
            stats_.Count(station, line::LinkEvent::NoAnswer);
            break;
        case Status::BadCrc: stats_.Count(station, line::LinkEvent::BadCrc); break;
        case Status::Exception: stats_.Count(station, line::LinkEvent::Exception); break;
        case Status::Unknown: stats_.Count(station, line::LinkEvent::NotAnAnswer); break;
    }
    // To the nearest millisecond, the statistics' unit.
    if (frame.turnaroundUs)
        stats_.Turnaround(station, static_cast<std::uint32_t>((*frame.turnaroundUs + kUsPerMs / 2) / kUsPerMs));
}

}  // namespace listen
