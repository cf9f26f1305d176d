#pragma once

// Lines over the network need Qt Network, which every other run of the tool
// must not pay for at its start (the loader maps it and the libraries under
// it for each `read`). So they live in a module of their own, loaded only
// when a port to be opened is a network line.

#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace serial {
class SerialLibrary;
}

namespace ctl {

// The module's file name and its two entry points (C linkage).
inline constexpr const char* kNetworkModule = "kv27-ctl-net.so";
inline constexpr const char* kNetworkLibrary = "kv27_network_library";
inline constexpr const char* kNetworkCheck = "kv27_network_check";

class NetworkModule {
public:
    // Beside the program, else where the package installs it; nullptr with
    // the reason when it cannot be loaded. It stays loaded.
    static std::unique_ptr<NetworkModule> Load(std::string& error);

    // The line library with network lines over `local` (which outlives it);
    // `roundTripMs` instead of the measured round trip, or the settings' one.
    std::unique_ptr<serial::SerialLibrary> Library(serial::SerialLibrary& local, std::optional<int> roundTripMs,
                                                   const QString& app) const;
    // Whether `name` is a network line's address; why not in `why`.
    bool Check(const QString& name, QString& why) const;

private:
    using MakeLibrary = serial::SerialLibrary* (*)(serial::SerialLibrary*, int, const QString*);
    using CheckName = bool (*)(const QString*, QString*);
    NetworkModule(MakeLibrary make, CheckName check) : make_(make), check_(check) {}

    MakeLibrary make_;
    CheckName check_;
};

}  // namespace ctl
