/*
 * Loads kv27-ctl's network module and keeps its two C entry points. One makes a line library with
 * network lines over the local one; the other checks whether a name is a network line's address.
 * Load returns nullptr with a reason when the file cannot be loaded or lacks either entry point.
 */
#include "NetworkModule.h"

#include "Modules.h"
#include "serial/SerialLibrary.h"

#include <QLibrary>

namespace ctl {

namespace {
// What the module is told for "the settings' round trip, or the measured one".
constexpr int kNoRoundTrip = -1;
}  // namespace

std::unique_ptr<NetworkModule> NetworkModule::Load(std::string& error) {
    QLibrary library;
    if (!LoadModule(library, kNetworkModule, error)) return nullptr;
    auto make = reinterpret_cast<MakeLibrary>(library.resolve(kNetworkLibrary));
    auto check = reinterpret_cast<CheckName>(library.resolve(kNetworkCheck));
    if (make && check) return std::unique_ptr<NetworkModule>(new NetworkModule(make, check));
    error = std::string(kNetworkModule) + ": not kv27-ctl's network module";
    return nullptr;
}

std::unique_ptr<serial::SerialLibrary> NetworkModule::Library(serial::SerialLibrary& local,
                                                              std::optional<int> roundTripMs,
                                                              const QString& app) const {
    // A missing round trip goes to the module as -1, and the module then uses the round trip its
    // settings give for `app`; the caller owns the library returned.
    return std::unique_ptr<serial::SerialLibrary>(make_(&local, roundTripMs.value_or(kNoRoundTrip), &app));
}

bool NetworkModule::Check(const QString& name, QString& why) const { return check_(&name, &why); }

}  // namespace ctl
