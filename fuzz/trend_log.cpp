// A trend log read back, as a user may hand the window any file. The first
// input byte puts one of the two headers in front of the rest (or nothing),
// so the fuzzer spends its time on the lines. Whatever the file, it is read
// or refused without a crash; every line is read or skipped, never both;
// each station's samples go forward in time; every value is one the register
// can hold.

#include "Check.h"
#include "trend/CsvRow.h"
#include "trend/LogReader.h"

#include <QBuffer>

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    QByteArray text;
    switch (data[0] % 3) {
        case 0: text = QByteArray::fromStdString(trend::CsvHeader() + "\n"); break;
        case 1: text = QByteArray::fromStdString(trend::CsvStationHeader() + "\n"); break;
        default: break;
    }
    text.append(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    trend::LogReader::Result read;
    QString error;
    const bool ok = trend::LogReader::Read(buffer, QStringLiteral("fuzz.csv"), read, error);
    KV27_CHECK(ok == error.isEmpty());
    if (!ok) return 0;

    const std::size_t lines = static_cast<std::size_t>(text.count('\n')) + 1;
    KV27_CHECK(read.lines + read.skipped < lines);  // the header is neither
    KV27_CHECK((read.skipped == 0) == (read.firstSkipped == 0));
    KV27_CHECK(read.firstSkipped == 0 || (read.firstSkipped >= 2 && read.firstSkipped <= lines));
    KV27_CHECK(read.samples.Samples() == read.lines);
    for (std::size_t i = 0; i < read.samples.Count(); ++i) {
        const trend::StationSamples& station = read.samples.At(i);
        KV27_CHECK(read.stations ? station.address >= 1 : station.address == 0);
        const trend::SampleStore& s = station.samples;
        for (std::size_t k = 0; k < s.Size(); ++k) {
            if (k > 0) KV27_CHECK(s.Times()[k] >= s.Times()[k - 1]);
            for (int ch = 1; ch <= 4; ++ch) {
                const double v = s.Values(ch)[k];
                if (std::isnan(v)) continue;
                KV27_CHECK(v >= -3276.8 && v <= 3276.7);
                const double tenths = v * 10;
                KV27_CHECK(std::fabs(tenths - std::round(tenths)) < 1e-6);
            }
        }
    }
    return 0;
}
