#include "Replies.h"

#include "ReplyDecoder.h"
#include "frmMain.h"
#include "platform/MessageBox.h"
#include "protocol/Module1.h"

#include <QComboBox>
#include <QLineEdit>

namespace console {
namespace {

// The decoder stays free of Qt and writes its words in Chinese; they are put
// into the installed language here, where they reach the window. Listed for
// lupdate, which cannot see into the decoder.
[[maybe_unused]] constexpr const char* kDecoderWords[] = {
    QT_TRANSLATE_NOOP("console::Replies", "错误"),
    QT_TRANSLATE_NOOP("console::Replies", "复位成功"),
};

}  // namespace

Replies::Replies(frmMain& window) : w_(window) {}

QString Replies::FrameText(const QString& prefix, const Bytes& frame) {
    return prefix + QLatin1Char('\n') + QString::fromStdString(kv27::GetHEXString(frame));
}

void Replies::OnSent(const line::Request& request, bool written) {
    if (!allowMonitor_ || !request.echo) return;
    w_.AppendMonitor(FrameText(written ? tr("发送: ") : tr("发送失败: "), request.frame), MonitorEntry::Record);
}

void Replies::OnReceived(const line::Heard& heard) {
    // Too short, or a bad CRC: dropped without a trace.
    if (heard.match == kv27::ReplyMatch::Garbled) return;
    const std::optional<line::Request>& against = heard.against;
    // Only an answer to the button's own request changes a field; anything
    // else on the line is shown and left at that.
    if (heard.match == kv27::ReplyMatch::Answer && against && against->origin == line::Origin::Button)
        HandleReply(heard.reply, against->kind, against->guard);
    if (!against || against->echo) EchoFrame(Direction::Received, heard.reply);
}

void Replies::EchoFrame(Direction direction, const Bytes& frame) {
    if (!allowMonitor_) return;
    w_.AppendMonitor(FrameText(direction == Direction::Sent ? tr("发送: ") : tr("接收: "), frame),
                     MonitorEntry::Record);
}

void Replies::HandleReply(const Bytes& reply, int cmdType, std::uint16_t guard) {
    const Controls& ui = w_.Ui();
    for (const FieldWrite& write : DecodeReply(reply, cmdType, guard)) {
        const QString field = QString::fromStdString(write.field);
        switch (write.kind) {
            case FieldWrite::Kind::Text: ui.Text(field)->setText(tr(write.text.c_str())); break;
            case FieldWrite::Kind::Select: {
                // A position the list does not have leaves it as it was.
                QComboBox* list = ui.List(field);
                if (write.position >= 0 && write.position < list->count()) list->setCurrentIndex(write.position);
                break;
            }
            // Handed a reply by the line: the box waits until that is over.
            case FieldWrite::Kind::Message: platform::MessageBoxLater(&w_, tr(write.text.c_str())); break;
        }
    }
}

}  // namespace console
