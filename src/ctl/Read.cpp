// kv27-ctl read: temperatures, offsets, settings, ID, or all of them.

#include "Read.h"

#include "Values.h"
#include "protocol/RegisterMap.h"
#include "trend/CsvRow.h"

#include <QDateTime>
#include <QJsonArray>

namespace ctl {

// Builds one Fields after Head, in the order id, settings, offsets, temperatures, and writes it
// once at the end. Any failed ask returns the code it set, so a partial read prints nothing from
// Fields.
Exit ReadCommand::Run() {
    const auto station = static_cast<std::uint8_t>(o_.station);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    Fields fields = Head(station, now);
    Exit code = Exit::Done;
    const bool all = o_.read == ReadWhat::All;
    if (all || o_.read == ReadWhat::Id) {
        const auto id = AskValue(kv27::ReadId(station), station, code);
        if (!id) return code;
        fields.emplace_back(QStringLiteral("id"), *id);
        // Four hex digits, zero-padded and uppercased: id 300 reads "012C".
        fields.emplace_back(QStringLiteral("id_hex"), QStringLiteral("%1").arg(*id, 4, 16, QLatin1Char('0')).toUpper());
    }
    if (all || o_.read == ReadWhat::Settings) {
        const auto address = AskValue(kv27::ReadStationAddress(station), station, code);
        if (!address) return code;
        // The four settings are asked in turn and added only after all have answered, so they
        // appear all together or not at all.
        const auto rate = AskValue(kv27::ReadBaudRate(station), station, code);
        if (!rate) return code;
        const auto parity = AskValue(kv27::ReadParity(station), station, code);
        if (!parity) return code;
        const auto stop = AskValue(kv27::ReadStopBits(station), station, code);
        if (!stop) return code;
        fields.emplace_back(QStringLiteral("address"), *address);
        fields.emplace_back(QStringLiteral("baud"), Rate(*rate));
        fields.emplace_back(QStringLiteral("parity"), ParityName(*parity));
        fields.emplace_back(QStringLiteral("stop_bits"), StopBitsName(*stop));
    }
    if (all || o_.read == ReadWhat::Offsets) {
        const auto offsets = AskOffsets(station, code);
        if (!offsets) return code;
        QJsonArray list;
        for (std::int16_t v : *offsets) list.append(Degrees(v));
        fields.emplace_back(QStringLiteral("offsets"), list);
    }
    if (all || o_.read == ReadWhat::Temps) {
        qint64 at = now;
        Reply failed;
        // `at` receives the time the temperatures were taken, and `failed` the reply when they
        // were not.
        const auto t = AskTemperatures(station, code, &at, &failed);
        // Said with the reply itself: a refusal's code, a gateway's word.
        if (!t) return Say(failed, station);
        // CSV prints its header and one row, then returns at once, so id, settings or offsets
        // gathered above are not written in CSV.
        if (printer_.Mode() == Format::Csv) {
            printer_.Line(QString::fromStdString(trend::CsvHeader()));
            trend::Readings readings;
            // Copied one channel at a time into the row's own readings type.
            for (std::size_t i = 0; i < t->size(); ++i) readings[i] = (*t)[i];
            printer_.Line(QString::fromStdString(trend::CsvRow(LocalAt(at), readings)));
            return Exit::Done;
        }
        QJsonArray list;
        for (const auto& v : *t) list.append(Temperature(v));
        fields.emplace_back(QStringLiteral("temperatures"), list);
    }
    printer_.Write(fields);
    return Exit::Done;
}

}  // namespace ctl
