/*
 * The answer window comes from the serial answer window's scan form, built for this turnaround.
 */
#include "ScanTiming.h"

#include "serial/AnswerWindow.h"

namespace scan::timing {

int WindowMs(std::size_t requestBytes, const LineFormat& format, int turnaroundMs) {
    return serial::AnswerWindow::Scan(turnaroundMs).Ms(requestBytes, format);
}

}  // namespace scan::timing
