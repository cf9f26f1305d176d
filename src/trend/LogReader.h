#pragma once

#include "CsvRow.h"
#include "RunSamples.h"

#include <QCoreApplication>
#include <QString>

#include <cstddef>

class QIODevice;

namespace trend {

// A trend log read back into samples, to look at a past run without a port:
// either form, one station's or several stations'. Times count from the
// first line's. A line with no value at all is a poll nobody answered (the
// log keeps no other mark of one). A line that is no log line (cut off by a
// pulled plug, edited by hand) is left out and counted, so that one bad line
// does not cost the whole run.
class LogReader {
    Q_DECLARE_TR_FUNCTIONS(trend::LogReader)
public:
    struct Result {
        RunSamples samples;
        LocalStamp startedAt;
        bool stations = false;  // the form with a station on each line
        std::size_t lines = 0;  // log lines read into samples
        std::size_t skipped = 0;
        std::size_t firstSkipped = 0;  // its line number in the file; 0 without any
    };

    // False with the reason (in the installed language) when the file cannot
    // be read or is no trend log.
    static bool Read(const QString& path, Result& out, QString& error);
    static bool Read(QIODevice& in, const QString& name, Result& out, QString& error);
};

}  // namespace trend
