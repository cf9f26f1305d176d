#pragma once

#include "line/MonitorSink.h"
#include "line/Request.h"
#include "protocol/Bytes.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>

namespace console {

class frmMain;

// What the window shows of the exchange: each frame sent ("发送: ", or
// "发送失败: " when it did not go out) and each reply, decoded into the fields
// only when it answers the button's request. Other users of the line (the
// scan) echo their frames here too.
class Replies : public line::MonitorSink {
    Q_DECLARE_TR_FUNCTIONS(console::Replies)

public:
    explicit Replies(frmMain& window);

    void OnSent(const line::Request& request, bool written);
    void OnReceived(const line::Heard& heard);
    void EchoFrame(Direction direction, const Bytes& frame) override;
    // Whether frames reach the monitor at all.
    void SetAllowMonitor(bool allow) { allowMonitor_ = allow; }
    // Decodes a reply by the kind of reply expected and puts it into the fields.
    void HandleReply(const Bytes& reply, int cmdType, std::uint16_t guard);

    // A frame as the monitor shows it: the prefix ("发送: ", "接收: "), then
    // the frame's hex on a line of its own.
    static QString FrameText(const QString& prefix, const Bytes& frame);

private:
    frmMain& w_;
    bool allowMonitor_ = true;
};

}  // namespace console
