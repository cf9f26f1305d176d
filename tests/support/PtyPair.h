#pragma once

#include "protocol/Bytes.h"

#include <string>

// A pseudo-terminal pair: the console opens the slave path; a test plays the
// far side on the master, or nobody does and the line stays idle. The slave
// stays open here too, so the line never hangs up between the console's opens
// and closes.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return master_ >= 0; }
    const std::string& slavePath() const { return slavePath_; }
    int master() const { return master_; }

    void Write(const Bytes& bytes);
    // Reads until `count` bytes came or `timeoutMs` passed.
    Bytes Read(size_t count, int timeoutMs);
    // Closes the far side, as an unplugged device would.
    void CloseMaster();
    void CloseSlaveKeeper();

private:
    int master_ = -1;
    int slaveKeeper_ = -1;  // keeps the line alive while the console is closed
    std::string slavePath_;
};
