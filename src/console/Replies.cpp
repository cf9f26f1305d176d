#include "Replies.h"

#include "Commands.h"
#include "ReplyDecoder.h"
#include "frmMain.h"
#include "platform/MessageBox.h"
#include "platform/Timer.h"
#include "protocol/Module1.h"
#include "serial/cComm.h"

#include <QComboBox>
#include <QLineEdit>

namespace console {

Replies::Replies(frmMain& window) : w_(window) {}

void Replies::OnComm() {
    if (w_.CmdType == cmd::kDetecting) return;
    w_.ReplyTimer().restart(kSettleMs);
}

void Replies::OnSettled() {
    w_.ReplyTimer().stop();
    if (w_.CmdType != cmd::kDetecting) HandleReply();
}

void Replies::HandleReply() {
    if (w_.CmdType == cmd::kDetecting) return;
    const Bytes reply = w_.Comm().GetData();
    if (reply.size() < 2) return;
    if (!kv27::CheckCRC(reply, reply.size())) return;

    const Controls& ui = w_.Ui();
    for (const FieldWrite& write : DecodeReply(reply, w_.CmdType, ResetGuard())) {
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
    if (w_.AllowMonitor)
        w_.AppendMonitor(QStringLiteral("接收: \n") + QString::fromStdString(kv27::GetHEXString(reply)),
                         console::MonitorLine::Record);
}

}  // namespace console
