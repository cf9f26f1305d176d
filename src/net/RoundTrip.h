#pragma once

// Plain C++: the tool's command line checks the figure without the network.
namespace net {

// The most a network line's round trip may be set to, in ms.
inline constexpr int kMostRoundTripMs = 10'000;

}  // namespace net
