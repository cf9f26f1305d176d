#include "serial/AnswerWindow.h"

#include <gtest/gtest.h>

namespace {

using serial::AnswerWindow;

struct WindowCase {
    const char* who;
    AnswerWindow window;
    std::size_t requestChars;
    long baud;
    int bitsPerChar;
    int ms;
};

// The three users' windows as they wait today: the exchange (the longest
// reply of 13 characters and a turnaround of 500 ms, or commissioning's 100),
// the station scan (the silence ending the request, a turnaround of 15 or 1
// ms) and detection's probe (4.5 times the probe, ties to even, at least 100
// ms). A network's round trip comes on top where each is armed.
// clang-format off
const WindowCase kCases[] = {
    {"exchange",   AnswerWindow::Exchange(13, 500), 8,  9600,   10, 522},
    {"exchange",   AnswerWindow::Exchange(13, 500), 8,  300,    10, 1200},
    {"exchange",   AnswerWindow::Exchange(13, 500), 8,  19200,  11, 513},
    {"exchange",   AnswerWindow::Exchange(13, 500), 13, 9600,   11, 530},
    {"exchange",   AnswerWindow::Exchange(13, 500), 8,  115200, 12, 503},
    {"exchange",   AnswerWindow::Exchange(13, 500), 8,  0,      10, 500},
    {"commission", AnswerWindow::Exchange(13, 100), 8,  1200,   10, 275},
    {"commission", AnswerWindow::Exchange(13, 100), 17, 57600,  10, 106},
    {"scan",       AnswerWindow::Scan(15),          8,  9600,   10, 27},
    {"scan",       AnswerWindow::Scan(15),          8,  300,    10, 399},
    {"scan",       AnswerWindow::Scan(15),          8,  19200,  11, 22},
    {"scan",       AnswerWindow::Scan(15),          8,  38400,  10, 19},
    {"scan",       AnswerWindow::Scan(15),          13, 9600,   11, 34},
    {"scan",       AnswerWindow::Scan(1),           8,  115200, 12, 4},
    {"scan",       AnswerWindow::Scan(1),           8,  0,      10, 1},
    {"probe",      AnswerWindow::Probe(),           8,  300,    10, 1200},
    {"probe",      AnswerWindow::Probe(),           8,  1200,   10, 300},
    {"probe",      AnswerWindow::Probe(),           8,  4800,   10, 100},
    {"probe",      AnswerWindow::Probe(),           7,  2000,   10, 158},  // 157.5
    {"probe",      AnswerWindow::Probe(),           9,  2000,   10, 202},  // 202.5
    {"probe",      AnswerWindow::Probe(),           8,  1100,   10, 327},  // 327.27
    {"probe",      AnswerWindow::Probe(),           8,  0,      10, 100},
    {"probe",      AnswerWindow::Probe(),           0,  300,    10, 100},
};
// clang-format on

TEST(AnswerWindow, OneRuleGivesEachUsersWindow) {
    for (const WindowCase& c : kCases)
        EXPECT_EQ(c.window.Ms(c.requestChars, {c.baud, c.bitsPerChar}), c.ms)
            << c.who << ": " << c.requestChars << " characters at " << c.baud << " bit/s, " << c.bitsPerChar << " bits";
}

}  // namespace
