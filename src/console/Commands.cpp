/*
 * Wires the main window's command buttons to module requests through one table. Each row names a
 * button, the fields it blanks, a list it deselects or needs selected, the reply kind, the request
 * and whether it writes. Connect hooks every row to Click. Click checks the selection and whether
 * the line is held, then builds the request with BuildRequest and Write, which refuse bad input
 * with a message before anything changes. For a write it asks the recorder first, then blanks
 * fields and passes the bytes to SendCommand, which frames them and submits them to the exchange.
 */
#include "Commands.h"
#include "ControlNames.h"

#include "line/Exchange.h"
#include "line/Guards.h"
#include "ReplyDecoder.h"
#include "frmMain.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "protocol/Module1.h"
#include "protocol/RegisterMap.h"
#include "protocol/Station.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace console {
namespace {

using R = ButtonRequest;
using W = Writes;
// An all-null blank list: Click skips null entries, so rows using it blank no field.
constexpr std::array<const char*, 4> kNone = {};

// clang-format off
constexpr ButtonSpec kButtons[] = {
    {names::Command8,  {names::CH1}, nullptr, nullptr, cmd::kTemperature1,     R::ReadTemperature1, W::No},
    {names::Command9,  {names::CH2}, nullptr, nullptr, cmd::kTemperature1 + 1, R::ReadTemperature2, W::No},
    {names::Command10, {names::CH3}, nullptr, nullptr, cmd::kTemperature1 + 2, R::ReadTemperature3, W::No},
    {names::Command11, {names::CH4}, nullptr, nullptr, cmd::kTemperature1 + 3, R::ReadTemperature4, W::No},
    {names::Command12, {names::CH1, names::CH2, names::CH3, names::CH4}, nullptr, nullptr, cmd::kAllTemperatures, R::ReadAllTemperatures, W::No},
    {names::Command25, kNone, nullptr, nullptr, cmd::kResetComm, R::ResetComm, W::Reset},
    {names::Command29, {names::random_ID}, nullptr, nullptr, cmd::kId, R::ReadId, W::No},
    {names::Command20, {names::fhGPRSaddr}, nullptr, nullptr, cmd::kStationAddress, R::ReadStationAddress, W::No},
    {names::Command7,  kNone, nullptr, nullptr, cmd::kBaudRate, R::ReadBaudRate, W::No},
    {names::Command2,  {names::just1}, nullptr, nullptr, cmd::kOffset1,     R::ReadOffset1, W::No},
    {names::Command14, {names::just2}, nullptr, nullptr, cmd::kOffset1 + 1, R::ReadOffset2, W::No},
    {names::Command16, {names::just3}, nullptr, nullptr, cmd::kOffset1 + 2, R::ReadOffset3, W::No},
    {names::Command18, {names::just4}, nullptr, nullptr, cmd::kOffset1 + 3, R::ReadOffset4, W::No},
    {names::Command22, {names::just1, names::just2, names::just3, names::just4}, nullptr, nullptr, cmd::kAllOffsets, R::ReadAllOffsets, W::No},
    {names::Command65, kNone, names::usart_stop, nullptr, cmd::kStopBits, R::ReadStopBits, W::No},
    {names::Command55, kNone, names::usart_PS, nullptr, cmd::kParity, R::ReadParity, W::No},
    {names::Command38, kNone, nullptr, nullptr, cmd::kNone, R::Restart, W::Restart},
    {names::Command21, kNone, nullptr, nullptr, cmd::kNone, R::WriteStationAddress, W::Value},
    {names::Command6,  kNone, nullptr, names::bt, cmd::kNone, R::WriteBaudRate, W::Value},
    {names::Command64, kNone, nullptr, names::usart_stop, cmd::kNone, R::WriteStopBits, W::Value},
    {names::Command60, kNone, nullptr, names::usart_PS, cmd::kNone, R::WriteParity, W::Value},
    {names::Command3,  kNone, nullptr, nullptr, cmd::kNone, R::WriteOffset1, W::Value},
    {names::Command13, kNone, nullptr, nullptr, cmd::kNone, R::WriteOffset2, W::Value},
    {names::Command15, kNone, nullptr, nullptr, cmd::kNone, R::WriteOffset3, W::Value},
    {names::Command17, kNone, nullptr, nullptr, cmd::kNone, R::WriteOffset4, W::Value},
    {names::Command19, kNone, nullptr, nullptr, cmd::kNone, R::WriteAllOffsets, W::Value},
};
// clang-format on

const QString kBlank = QStringLiteral(" ");

// Rejecting typed input always goes through this information box; each caller returns nullopt
// right after it.
void Refuse(const QString& message) { platform::MessageBox(message, platform::MsgIcon::Information); }

// Depends on the enum listing each run of four channel requests in order: ReadTemperature3 minus
// ReadTemperature1 is 2, plus 1 gives channel 3.
int Channel(R first, R r) { return static_cast<int>(r) - static_cast<int>(first) + 1; }

// The guard value a request carries, which its reply may echo.
std::uint16_t GuardOf(R r) {
    // Restart and reset are the only requests with a guard, and BuildRequest puts these same
    // values into their frames, so a reply that echoes the guard can be matched.
    if (r == R::Restart) return RestartGuard();
    if (r == R::ResetComm) return ResetGuard();
    // Every other request carries no guard.
    return 0;
}

}  // namespace

// The span views the static table, so its entries live as long as the program; Connect's lambdas
// keep references to them.
std::span<const ButtonSpec> CommandButtons() { return kButtons; }

std::optional<double> ParseDecimal(const QString& text) {
    // Optional sign, then digits with an optional point and fraction, or a point and digits. With
    // no exponent or separators, "1e3" and "1,5" give nullopt. Built once and reused.
    static const QRegularExpression plain(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    // Trimming first is what lets " 3 " through.
    const QString t = text.trimmed();
    if (!plain.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);  // QString reads numbers in the C locale
    // The regex has already passed; ok still guards the conversion itself.
    return ok ? std::optional<double>(v) : std::nullopt;
}

std::uint16_t RestartGuard() { return line::RestartGuard(QCoreApplication::applicationName()); }
std::uint16_t ResetGuard() { return line::ResetGuard(QCoreApplication::applicationName()); }

Commands::Commands(frmMain& window, line::Exchange& exchange) : w_(window), exchange_(exchange) {}

void Commands::Connect() {
    const Controls& ui = w_.Ui();
    for (const ButtonSpec& entry : kButtons)
        QObject::connect(ui.Button(entry.button), &QPushButton::clicked, &w_, [this, &entry] { Click(entry); });
    // The offset Reset button is wired apart from the table because it only rewrites the boxes and
    // builds no request.
    QObject::connect(ui.Button(names::Command24), &QPushButton::clicked, &w_, [this] { ResetOffsets(); });
    // 43000 can be chosen but never sent: whichever way it gets selected, it
    // turns into 9600.
    QComboBox* bt = ui.List(names::bt);
    // Using the window as the context object removes the connection when the window is destroyed.
    QObject::connect(bt, &QComboBox::currentIndexChanged, &w_, [bt](int index) {
        // Setting the index fires this handler again, this time with the 9600 entry's data, so the
        // correction happens once.
        if (bt->itemData(index).toUInt() == kv27::kUnsupportedRate) bt->setCurrentIndex(kv27::kBaud9600Position);
    });
}

// Order matters. Selection, then the held line, then input, then the record, and only then are
// fields changed. A refusal at any step leaves the window as it was.
void Commands::Click(const ButtonSpec& entry) {
    const Controls& ui = w_.Ui();
    // Index -1 means nothing is selected; such a row sends nothing until the user picks an entry.
    if (entry.needsSelection && ui.List(entry.needsSelection)->currentIndex() < 0) {
        platform::MessageBox(tr("请先选择") + QLatin1Char('\n'));
        return;
    }
    // While detection or a scan holds the line, a click that still reaches
    // us (the buttons are disabled) changes nothing.
    if (exchange_.Held()) return;
    // Bad input is refused before anything changes: no field is blanked and
    // nothing goes on the line.
    const std::optional<ButtonAsk> ask = BuildRequest(entry);
    if (!ask) return;
    // Records: every write has its record, or does not go out.
    std::function<void(const line::Result&)> done;
    // Rows marked Writes::No skip the recorder and go out with an empty done.
    if (recorder_ && entry.writes != Writes::No) {
        auto kept = recorder_(entry.writes, ask->station, ask->written);
        // A recorder that hands back nullopt vetoes the write; it has already shown its reason.
        if (!kept) return;
        done = std::move(*kept);
    }
    for (const char* field : entry.blank)
        if (field) ui.Text(field)->setText(kBlank);
    // Index -1 clears the list's selection before the request goes out.
    if (entry.deselect) ui.List(entry.deselect)->setCurrentIndex(-1);
    // GuardOf gives the guard matching the one built into the frame for restart and reset, and 0
    // for the rest.
    SendCommand(ask->request, entry.cmdType, GuardOf(entry.request), std::move(done));
}

void Commands::SendCommand(const Bytes& request, int cmdType, std::uint16_t guard,
                           std::function<void(const line::Result&)> done) {
    Bytes frame = kv27::RequestFrame(request);
    // An empty frame means there is nothing to send; the call returns silently and done is never
    // called.
    if (frame.empty()) return;
    // A request made while another is in flight waits for it: its reply is
    // decoded by its own kind either way.
    line::Request submitted;
    submitted.kind = cmdType;
    submitted.frame = std::move(frame);
    submitted.guard = guard;
    submitted.done = std::move(done);
    // Only a closed port is reported here; any other submit result shows nothing.
    if (exchange_.Submit(std::move(submitted)) == line::Exchange::Submitted::PortClosed)
        platform::MessageBox(tr("串口未打开!"), platform::MsgIcon::Information);
}

// StationUse::Target accepts 0 to 255, 0 being broadcast, while a new module address in Write uses
// StationUse::Module.
std::optional<std::uint8_t> TargetAddress(const Controls& ui) {
    // The whole address must fit one byte: keeping only its last two hex
    // digits would send a write meant for one module to another.
    const auto station = kv27::ReadStation(ui.Text(names::Slaveaddr)->text().toStdString(), kv27::StationUse::Target,
                                           kv27::StationText::Rounded);
    if (!station) Refuse(Commands::tr("地址: 请输入0到255之间的站地址(0为广播)"));
    return station;
}

// Reads box just<channel>, parses it as a decimal and encodes it in tenths. The range in the
// message is what a signed 16-bit count of tenths holds.
std::optional<std::int16_t> Commands::Offset(int channel) {
    const auto v = ParseDecimal(w_.Ui().Text(QStringLiteral("just%1").arg(channel))->text());
    const auto tenths = v ? kv27::EncodeTenths(*v) : std::nullopt;
    if (!tenths) Refuse(tr("偏移值设置 通道%1: 请输入-3276.8到3276.7之间的数字(建议范围-12.8~12.7)").arg(channel));
    return tenths;
}

// Gives -1 when the list has no selection.
int Commands::Position(const char* list) const { return w_.Ui().List(list)->currentIndex(); }

// The target address is checked first, so a bad address is refused before any other box is read.
std::optional<ButtonAsk> Commands::BuildRequest(const ButtonSpec& entry) {
    const auto aa = TargetAddress(w_.Ui());
    if (!aa) return std::nullopt;
    ButtonAsk ask;
    ask.station = *aa;
    switch (entry.request) {
        case R::ReadTemperature1:
        case R::ReadTemperature2:
        case R::ReadTemperature3:
        case R::ReadTemperature4:
            // Channel maps the four read requests to channels 1 to 4 for the protocol builder.
            ask.request = kv27::ReadTemperature(*aa, Channel(R::ReadTemperature1, entry.request));
            break;
        case R::ReadAllTemperatures: ask.request = kv27::ReadAllTemperatures(*aa); break;
        case R::ResetComm: ask.request = kv27::ResetComm(*aa, ResetGuard()); break;
        case R::ReadId: ask.request = kv27::ReadId(*aa); break;
        case R::ReadStationAddress: ask.request = kv27::ReadStationAddress(*aa); break;
        case R::ReadBaudRate: ask.request = kv27::ReadBaudRate(*aa); break;
        case R::ReadOffset1:
        case R::ReadOffset2:
        case R::ReadOffset3:
        case R::ReadOffset4: ask.request = kv27::ReadOffset(*aa, Channel(R::ReadOffset1, entry.request)); break;
        case R::ReadAllOffsets: ask.request = kv27::ReadAllOffsets(*aa); break;
        case R::ReadStopBits: ask.request = kv27::ReadStopBits(*aa); break;
        case R::ReadParity: ask.request = kv27::ReadParity(*aa); break;
        case R::Restart: ask.request = kv27::Restart(*aa, RestartGuard()); break;
        // Every Write* request lands here. Write fills ask.written with what the module is asked
        // to hold.
        default: {
            auto written = Write(*aa, entry.request, ask.written);
            if (!written) return std::nullopt;
            ask.request = std::move(*written);
        }
    }
    return ask;
}

std::optional<Bytes> Commands::Write(std::uint8_t aa, ButtonRequest request, profile::Profile& written) {
    // The position is cast to a byte; for an unselected list, -1 becomes 255.
    const auto pos = [this](const char* list) { return static_cast<std::uint8_t>(Position(list)); };
    switch (request) {
        case R::WriteStationAddress: {
            // A module answers only at 1 to 247: at 0 it would hear nothing
            // but broadcasts, and above 247 Modbus has no room for it.
            const auto address = kv27::ReadStation(w_.Ui().Text(names::fhGPRSaddr)->text().toStdString(),
                                                   kv27::StationUse::Module, kv27::StationText::Rounded);
            // This range is the module range, kFirstStation to kLastStation, not the 0 to 255
            // accepted for the target.
            if (!address) {
                Refuse(tr("站地址设置: 请输入%1到%2之间的站地址").arg(kv27::kFirstStation).arg(kv27::kLastStation));
                return std::nullopt;
            }
            written.station = *address;
            return kv27::WriteStationAddress(aa, *address);
        }
        case R::WriteBaudRate: {
            const std::size_t position = pos(names::bt);
            // written.baud is set only when the position is inside kBaudRates; the request carries
            // the position itself either way.
            if (position < kv27::kBaudRates.size()) written.baud = kv27::kBaudRates[position];
            return kv27::WriteBaudRate(aa, pos(names::bt));
        }
        case R::WriteStopBits:
            written.stopBits = pos(names::usart_stop);
            return kv27::WriteStopBits(aa, pos(names::usart_stop));
        case R::WriteParity: written.parity = pos(names::usart_PS); return kv27::WriteParity(aa, pos(names::usart_PS));
        case R::WriteOffset1:
        case R::WriteOffset2:
        case R::WriteOffset3:
        case R::WriteOffset4: {
            const int channel = Channel(R::WriteOffset1, request);
            const auto tenths = Offset(channel);
            if (!tenths) return std::nullopt;
            // Records the value the module is asked to hold, indexed channel-1; for example,
            // channel 3 goes in offsets[2].
            written.offsets[static_cast<std::size_t>(channel - 1)] = *tenths;
            return kv27::WriteOffset(aa, channel, *tenths);
        }
        case R::WriteAllOffsets: {
            // Every box is checked before anything is sent.
            std::array<std::int16_t, kv27::kChannelCount> tenths{};
            // Stops at the first bad box, whose channel Refuse names. Offsets already stored in
            // written are dropped with the whole ask, since nullopt comes back.
            for (int ch = 1; ch <= kv27::kChannelCount; ++ch) {
                const auto t = Offset(ch);
                if (!t) return std::nullopt;
                tenths[ch - 1] = *t;
                written.offsets[static_cast<std::size_t>(ch - 1)] = *t;
            }
            return kv27::WriteAllOffsets(aa, tenths);
        }
        // Reached only for read requests, which BuildRequest handles before calling Write.
        default: return std::nullopt;
    }
}

void Commands::ResetOffsets() {
    // Rewrites only the four offset boxes; nothing goes to the module until a set button is
    // pressed.
    for (int ch = 1; ch <= kv27::kChannelCount; ++ch) w_.Ui().Text(QStringLiteral("just%1").arg(ch))->setText("0");
}

}  // namespace console
