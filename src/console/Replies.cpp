#include "Replies.h"

#include "Exchange.h"
#include "ReplyDecoder.h"
#include "frmMain.h"
#include "platform/MessageBox.h"
#include "protocol/Module1.h"

#include <QComboBox>
#include <QLineEdit>

namespace console {
namespace {

QString Hex(const Bytes& bytes) { return QString::fromStdString(kv27::GetHEXString(bytes)); }

}  // namespace

Replies::Replies(frmMain& window) : w_(window) {}

void Replies::OnSent(const Request& request, bool written) {
    if (!w_.AllowMonitor || !request.echo) return;
    w_.AppendMonitor((written ? QStringLiteral("发送: \n") : QStringLiteral("发送失败: \n")) + Hex(request.frame),
                     MonitorLine::Record);
}

void Replies::OnReceived(const Request* against, const Bytes& reply, kv27::ReplyMatch match) {
    // Too short, or a bad CRC: dropped without a trace.
    if (match == kv27::ReplyMatch::Garbled) return;
    // Only an answer to the button's own request changes a field; anything
    // else on the line is shown and left at that.
    if (match == kv27::ReplyMatch::Answer && against && against->origin == Origin::Button)
        HandleReply(reply, against->kind, against->guard);
    if (w_.AllowMonitor && (!against || against->echo))
        w_.AppendMonitor(QStringLiteral("接收: \n") + Hex(reply), MonitorLine::Record);
}

void Replies::HandleReply(const Bytes& reply, int cmdType, std::uint16_t guard) {
    const Controls& ui = w_.Ui();
    for (const FieldWrite& write : DecodeReply(reply, cmdType, guard)) {
        const QString field = QString::fromStdString(write.field);
        switch (write.kind) {
            case FieldWrite::Kind::Text: ui.Text(field)->setText(QString::fromStdString(write.text)); break;
            case FieldWrite::Kind::Select: {
                // A position the list does not have leaves it as it was.
                QComboBox* list = ui.List(field);
                if (write.position >= 0 && write.position < list->count()) list->setCurrentIndex(write.position);
                break;
            }
            case FieldWrite::Kind::Message: platform::MessageBox(QString::fromStdString(write.text)); break;
        }
    }
}

}  // namespace console
