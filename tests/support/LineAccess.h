#pragma once

// Tests reach the port object that the line keeps to itself: to look at its
// buffer and poll, or to drive it as detection would.

#include "line/Lease.h"
#include "line/Line.h"
#include "serial/cComm.h"

namespace line {

struct TestAccess {
    static serial::cComm& Port(Line& line) { return *line.comm_; }
    static serial::cComm* Port(const Lease& lease) { return lease.Port(); }
};

}  // namespace line
