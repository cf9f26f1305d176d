/*
 * Speaks the telnet com-port option as a client. Greet offers its options and waits until the
 * server takes or refuses com-port control, and Negotiate answers each option the server raises.
 * Incoming separates data from telnet events and files each com-port answer by its command code.
 * SetLine sends the four line settings, waits for all four answers through AwaitAnswers, and
 * checks the granted rate. said_, answers_ and comPort_ are the state these paths share.
 */
#include "ComPortClient.h"

#include "serial/SerialLibrary.h"

#include <QDeadlineTimer>

namespace net {

namespace tn = kv27::telnet;

namespace {

// What the client offers: the com-port option, and binary data and no
// go-ahead both ways (a Modbus frame is binary; a server in text mode
// would turn CR into CR NUL).
bool OursToDo(std::uint8_t option) { return option == tn::kBinary || option == tn::kSuppressGoAhead; }
// The com-port option is one the client offers to perform but never asks of the server, so
// OursToDo leaves it out and a server's WILL COM-PORT gets DONT.
bool OursToWill(std::uint8_t option) { return OursToDo(option) || option == tn::kComPort; }

// Only odd and even are mapped; any other parity setting in mode gives none.
std::uint8_t ParityValue(int mode) {
    switch (mode & serial::SerialLibrary::kParityMask) {
        case serial::SerialLibrary::kParityOdd: return tn::kParityOdd;
        case serial::SerialLibrary::kParityEven: return tn::kParityEven;
        default: return tn::kParityNone;
    }
}

constexpr std::uint8_t kEightBits = 8;

}  // namespace

// Each offer is recorded in said_ as it is built, so the server's agreeing answer is not answered
// back. For example, DO COM-PORT would answer WILL COM-PORT, which is already in said_.
NetPort::OpenError ComPortClient::Greet() {
    Bytes hello;
    for (const auto& [verb, option] :
         {std::pair{tn::kWill, tn::kComPort}, std::pair{tn::kWill, tn::kBinary}, std::pair{tn::kDo, tn::kBinary},
          std::pair{tn::kWill, tn::kSuppressGoAhead}, std::pair{tn::kDo, tn::kSuppressGoAhead}}) {
        const Bytes b = tn::Negotiation(verb, option);
        hello.insert(hello.end(), b.begin(), b.end());
        said_.insert({verb, option});
    }
    if (!Send(hello, kAnswerMs)) return OpenError::Busy;
    // Waits at most kAnswerMs for the server's word on com-port. If the deadline passes while it
    // is still Asked, the result is NoLineControl.
    QDeadlineTimer deadline(kAnswerMs);
    while (comPort_ == Option::Asked && !deadline.hasExpired())
        // A server that closes at once serves another client already.
        if (!Pump(static_cast<int>(deadline.remainingTime()))) return OpenError::Busy;
    return comPort_ == Option::Taken ? OpenError::None : OpenError::NoLineControl;
}

void ComPortClient::Negotiate(const tn::Event& event) {
    const std::uint8_t option = event.option;
    std::uint8_t answer = 0;
    switch (event.verb) {
        case tn::kDo:
            // The server's DO or DONT on com-port is what Greet's wait loop watches for.
            if (option == tn::kComPort) comPort_ = Option::Taken;
            answer = OursToWill(option) ? tn::kWill : tn::kWont;
            break;
        case tn::kDont:
            if (option == tn::kComPort) comPort_ = Option::Refused;
            answer = tn::kWont;
            break;
        case tn::kWill: answer = OursToDo(option) ? tn::kDo : tn::kDont; break;
        case tn::kWont: answer = tn::kDont; break;
        default: return;
    }
    // Each stand on an option is said once: answering an answer loops.
    if (!said_.insert({answer, option}).second) return;
    Send(tn::Negotiation(answer, option), kAnswerMs);
}

void ComPortClient::Incoming(std::span<const std::uint8_t> in, Bytes& out) {
    std::vector<tn::Event> events;
    decoder_.Feed(in, out, events);
    for (const tn::Event& event : events) {
        if (event.kind == tn::Event::Kind::Negotiation) {
            Negotiate(event);
        } else if (event.option == tn::kComPort && !event.payload.empty() && event.payload[0] >= tn::kServerOffset) {
            answers_[static_cast<std::uint8_t>(event.payload[0] - tn::kServerOffset)] =
                Bytes(event.payload.begin() + 1, event.payload.end());
        }
    }
}

// Waits until every code in codes has an answer, pumping input under one shared deadline. Returns
// false when the deadline expires or Pump fails.
bool ComPortClient::AwaitAnswers(const std::set<std::uint8_t>& codes) {
    QDeadlineTimer deadline(kAnswerMs);
    const auto all = [&] {
        for (const std::uint8_t code : codes)
            if (!answers_.count(code)) return false;
        return true;
    };
    while (!all()) {
        if (deadline.hasExpired() || !Pump(static_cast<int>(deadline.remainingTime()))) return false;
    }
    return true;
}

bool ComPortClient::SetLine(long baud, int mode, OpenError& why) {
    // Cleared first, so answers left from an earlier SetLine cannot satisfy this wait.
    answers_.clear();
    // The data size is always eight bits.
    const std::uint8_t bits[] = {kEightBits};
    const std::uint8_t parity[] = {ParityValue(mode)};
    const std::uint8_t stop[] = {
        (mode & serial::SerialLibrary::kStopMask) == serial::SerialLibrary::kStop2 ? tn::kStopTwo : tn::kStopOne};
    Bytes commands = tn::ComPortCommand(tn::kSetBaudrate, tn::RateValue(static_cast<std::uint32_t>(baud)));
    for (const Bytes& b : {tn::ComPortCommand(tn::kSetDatasize, bits), tn::ComPortCommand(tn::kSetParity, parity),
                           tn::ComPortCommand(tn::kSetStopsize, stop)})
        commands.insert(commands.end(), b.begin(), b.end());
    if (!Send(commands, kAnswerMs) ||
        !AwaitAnswers({tn::kSetBaudrate, tn::kSetDatasize, tn::kSetParity, tn::kSetStopsize})) {
        why = OpenError::NoLineControl;
        return false;
    }
    // The server says the rate it runs at: one it cannot do it leaves as it was.
    if (tn::ReadRate(answers_[tn::kSetBaudrate]) != static_cast<std::uint32_t>(baud)) {
        why = OpenError::UnsupportedRate;
        return false;
    }
    return true;
}

// Sent without waiting for the server's answer; SetRts below does the same.
void ComPortClient::SetDtr(bool on) {
    const std::uint8_t value[] = {on ? tn::kControlDtrOn : tn::kControlDtrOff};
    Send(tn::ComPortCommand(tn::kSetControl, value), kAnswerMs);
}

void ComPortClient::SetRts(bool on) {
    const std::uint8_t value[] = {on ? tn::kControlRtsOn : tn::kControlRtsOff};
    Send(tn::ComPortCommand(tn::kSetControl, value), kAnswerMs);
}

// Data is escaped before sending, so a data byte equal to the telnet command byte is not read as a
// command.
Bytes ComPortClient::Outgoing(std::span<const std::uint8_t> data) { return tn::EscapeData(data); }

}  // namespace net
