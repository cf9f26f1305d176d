#pragma once

// A device server built into the simulator: it takes one TCP client at a
// time and bridges it to the simulator's pseudo-terminal, whose slave side it
// opens as a device server opens its serial port. Everything the module does
// on the pseudo-terminal (wire timing, echo, faults, several stations, a line
// set unlike the module) then holds over the network as well. A second
// client while one is connected is refused: its connection is closed at once.

#include "ListenAddress.h"
#include "MbapGateway.h"
#include "PtyLine.h"
#include "VirtualModule.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kv27::sim {

enum class ListenMode { Raw, Mbap, Rfc2217 };

struct ListenOptions {
    std::optional<ListenAddress> address;  // none: no listener
    ListenMode mode = ListenMode::Raw;
    GatewayConfig gateway;           // mbap only
    std::string modeOptionGiven;     // an option of the listener without --listen
    std::string gatewayOptionGiven;  // an option of the gateway without --listen-mode mbap
    bool log = false;                // connections on stderr
};

std::string_view ModeName(ListenMode mode);

class NetListener {
public:
    enum class Failure { None, Address, Listen };

    // Binds every address HOST resolves to, all on one port (PORT 0: the one
    // the system picks for the first). nullptr with the reason in `error`;
    // `failure` tells a host that does not resolve from one that cannot be
    // listened on.
    static std::unique_ptr<NetListener> Open(const ListenOptions& options, const std::string& device,
                                             std::string& error, Failure& failure);
    ~NetListener();
    NetListener(const NetListener&) = delete;
    NetListener& operator=(const NetListener&) = delete;

    // "127.0.0.1:41234", "[::1]:41234": each address listened on, numerically.
    const std::vector<std::string>& Endpoints() const { return endpoints_; }

    // Serves from a background thread until Stop() or destruction.
    void Start();
    void Stop();

private:
    explicit NetListener(ListenOptions options, std::string device);
    void Run();
    void Accept(int listenFd);
    enum class ClientRead { Nothing, Data, Gone };
    // One read from the client, handed to the mode and delivered.
    ClientRead ReadClient();
    void Disconnect(const char* why);
    std::unique_ptr<BridgeMode> MakeMode();
    // Sends what `out` holds; false when the client is gone.
    bool Deliver(BridgeOut& out);
    bool Flush(int fd, Bytes& pending, bool socket);
    void Log(const std::string& text) const;

    ListenOptions options_;
    std::string device_;
    LineSettings configured_;  // the port as a new client finds it
    std::vector<int> listeners_;
    std::vector<std::string> endpoints_;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    int client_ = -1;
    std::string peer_;
    std::unique_ptr<PtyLine> line_;
    std::unique_ptr<BridgeMode> mode_;
    Bytes toClient_;
    Bytes toLine_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace kv27::sim
