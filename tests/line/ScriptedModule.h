#pragma once

#include "FakeSerialLibrary.h"

#include <deque>
#include <optional>

namespace linetest {

// A module that answers each frame written with the next reply of its
// script at once (none: silence); the reply comes in with the next poll.
class ScriptedModule : public FakeSerialLibrary {
public:
    std::deque<std::optional<Bytes>> replies;
    int sio_write(int port, const char* buf, int len) override {
        const int n = FakeSerialLibrary::sio_write(port, buf, len);
        if (n > 0 && !replies.empty()) {
            const std::optional<Bytes> reply = replies.front();
            replies.pop_front();
            if (reply) Push(port, *reply);
        }
        return n;
    }
};

}  // namespace linetest
