// kv27-ctl's network module (kv27-ctl-net.so): the one part of the tool that
// needs Qt Network, loaded only when a port to be opened is a network line.

#include "net/LineUrl.h"
#include "net/NetworkLibrary.h"

extern "C" {

__attribute__((visibility("default"))) serial::SerialLibrary* kv27_network_library(serial::SerialLibrary* local,
                                                                                   int roundTripMs,
                                                                                   const QString* app) {
    return new net::NetworkLibrary(
        *local, roundTripMs >= 0 ? std::optional<int>(roundTripMs) : net::ConfiguredRoundTripMs(*app));
}

__attribute__((visibility("default"))) bool kv27_network_check(const QString* name, QString* why) {
    return net::ParseLineUrl(*name, why).has_value();
}
}
