#pragma once

// Frames the line tests send and hear, written as hex with their CRCs, and
// how a request ended as a word a failure message can show.

#include "FakeSerialLibrary.h"
#include "line/Request.h"

#include <string>

namespace linetest {

inline const Bytes kReadT1 = Hex("01 03 00 28 00 01 04 02");
inline const Bytes kT1Reply = Hex("01 03 02 00 FA 38 07");
inline const Bytes kReadId2 = Hex("02 03 00 21 00 01 D4 33");
inline const Bytes kId2Reply = Hex("02 03 02 00 09 3C 42");
inline const Bytes kException = Hex("01 83 02 C0 F1");
inline const Bytes kWrite = Hex("01 06 01 09 12 34 55 43");

inline std::string Name(line::Outcome o) {
    switch (o) {
        case line::Outcome::Answered: return "Answered";
        case line::Outcome::Exception: return "Exception";
        case line::Outcome::NoAnswer: return "NoAnswer";
        case line::Outcome::Garbled: return "Garbled";
        case line::Outcome::NotSent: return "NotSent";
        case line::Outcome::Held: return "Held";
        case line::Outcome::WriteFailed: return "WriteFailed";
        case line::Outcome::Cancelled: return "Cancelled";
    }
    return "?";
}

}  // namespace linetest
