#pragma once

#include "protocol/Bytes.h"
#include "protocol/ReplyMatch.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>

namespace console {

class frmMain;

struct Request;

// What the window shows of the exchange: each frame sent ("发送: ", or
// "发送失败: " when it did not go out) and each reply, decoded into the fields
// only when it answers the button's request.
class Replies {
    Q_DECLARE_TR_FUNCTIONS(console::Replies)

public:
    explicit Replies(frmMain& window);

    void OnSent(const Request& request, bool written);
    void OnReceived(const Request* against, const Bytes& reply, kv27::ReplyMatch match);
    // Decodes a reply by the kind of reply expected and puts it into the fields.
    void HandleReply(const Bytes& reply, int cmdType, std::uint16_t guard);

    // A frame as the monitor shows it: the prefix ("发送: ", "接收: "), then
    // the frame's hex on a line of its own.
    static QString FrameText(const QString& prefix, const Bytes& frame);

private:
    frmMain& w_;
};

}  // namespace console
