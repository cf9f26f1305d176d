#pragma once

#include "FakeSerialLibrary.h"
#include "serial/Global.h"

#include <set>

// The scripted line library with a module on one port: a frame written while
// that port is set to the module's rate is answered at once, so the answer is
// there for the next poll. Ports in `flooding` receive a byte on every read
// while they are open: a line that never falls quiet.
class ModuleLibrary : public FakeSerialLibrary {
public:
    int modulePort = 0;
    int moduleBaud = 0;
    Bytes answer = Hex("00 83 02 91 31");
    std::set<int> flooding;

    int sio_write(int port, const char* buf, int len) override {
        const int n = FakeSerialLibrary::sio_write(port, buf, len);
        if (port == modulePort && ports[port].baudCode == Global::BaudToCode(moduleBaud)) Push(port, answer);
        return n;
    }

    int sio_read(int port, char* buf, int len) override {
        if (flooding.count(port) && ports[port].open && len > 0) {
            buf[0] = '\x55';
            return 1;
        }
        return FakeSerialLibrary::sio_read(port, buf, len);
    }
};
