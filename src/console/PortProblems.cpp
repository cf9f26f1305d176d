/*
 * Turns the serial library's per-port open errors into lines for the monitor. Survey goes through
 * port numbers 1 to 100, skips those that opened, those without a device name and those with
 * nothing to say, and reports each remaining device unless its last report carried the same error.
 * said_ is replaced by each survey's findings, so a device that opens or vanishes is forgotten and
 * reported afresh if it fails later.
 */
#include "PortProblems.h"

#include "frmMain.h"

#include <algorithm>

namespace console {

using OpenError = serial::SerialLibrary::OpenError;

namespace {
constexpr int kFirstPort = 1;
constexpr int kLastPort = 100;
}  // namespace

QString PortProblems::Reason(OpenError error, const QString& device) {
    switch (error) {
        case OpenError::None:
        // An empty reason tells Survey to skip the port.
        case OpenError::NoDevice: return {};
        // The same words as when opening the port fails for that reason.
        case OpenError::PermissionDenied:
            return frmMain::tr(
                       "没有权限打开 %1 (把用户加入dialout组: sudo usermod -aG dialout $USER, "
                       "然后注销并重新登录)")
                .arg(device);
        case OpenError::Busy: return frmMain::tr("已被其他程序占用") + QStringLiteral(" (%1)").arg(device);
        case OpenError::NotSerial: return tr("%1 不是串口").arg(device);
        case OpenError::BadAddress: return tr("%1 不是网络线路地址 (rtu+tcp://, tcp:// 或 rfc2217://)").arg(device);
        case OpenError::HostUnknown: return tr("主机未知 (%1)").arg(device);
        case OpenError::ConnectionRefused: return tr("连接被拒绝 (%1)").arg(device);
        case OpenError::Unreachable: return tr("没有通往主机的路由 (%1)").arg(device);
        case OpenError::ConnectTimedOut: return tr("连接超时 (%1)").arg(device);
        case OpenError::NoLineControl: return tr("设备服务器不允许PC设置其串口参数 (%1)").arg(device);
        case OpenError::UnsupportedRate:
        // These reasons get the general wording below.
        case OpenError::Other: break;
    }
    return tr("无法打开 %1").arg(device);
}

QStringList PortProblems::Survey(const serial::SerialLibrary& library, const std::vector<std::int32_t>& listed) {
    QStringList lines;
    QHash<QString, OpenError> now;
    for (int port = kFirstPort; port <= kLastPort; ++port) {
        // Ports that opened are left out before their device is even looked up.
        if (std::find(listed.begin(), listed.end(), port) != listed.end()) continue;
        const QString device = QString::fromStdString(library.DeviceName(port));
        if (device.isEmpty()) continue;
        const OpenError error = library.LastOpenError(port);
        const QString reason = Reason(error, device);
        if (reason.isEmpty()) continue;
        now.insert(device, error);
        // Example: a device busy at two surveys in a row is reported once; if its error then
        // becomes PermissionDenied it is reported again.
        if (said_.contains(device) && said_.value(device) == error) continue;
        lines << tr("COM%1 无法使用: %2").arg(port).arg(reason);
    }
    // Replaced rather than merged, so devices not failing now are dropped.
    said_ = std::move(now);
    return lines;
}

}  // namespace console
