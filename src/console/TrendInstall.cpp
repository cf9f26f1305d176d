#include "TrendInstall.h"
#include "ControlNames.h"

#include "Commands.h"
#include "TrendWatch.h"
#include "TrendWindow.h"
#include "frmMain.h"
#include "platform/MessageBox.h"
#include "protocol/RegisterMap.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>

#include <memory>

namespace console {
namespace {

constexpr int kMaxStation = 255;

// The station to watch: a whole number from 0 to 255, 0 being broadcast, as
// the command buttons take it.
std::optional<std::uint8_t> TargetAddress(const frmMain& window) {
    static const QRegularExpression whole(QStringLiteral("^\\s*\\d{1,3}\\s*$"));
    const QString text = window.Ui().Text(QString::fromLatin1(ctl::Slaveaddr))->text();
    const int n = whole.match(text).hasMatch() ? text.trimmed().toInt() : -1;
    if (n < 0 || n > kMaxStation) {
        platform::MessageBox(Commands::tr("地址: 请输入0到255之间的站地址(0为广播)"), platform::MsgIcon::Information);
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(n);
}

}  // namespace

void InstallTrend(frmMain& window, Exchange& line) {
    auto* watch = new TrendWatch(line, window.Comm(), TrendWatch::LocalNow, &window);
    // Made on first use: a console that never shows a trend pays nothing for it.
    auto trendWindow = std::make_shared<QPointer<TrendWindow>>();
    const auto open = [&window, watch, trendWindow] {
        if (!*trendWindow) {
            *trendWindow = new TrendWindow(
                *watch, [&window] { return TargetAddress(window); }, &window);
            (*trendWindow)->setObjectName(QStringLiteral("trendWindow"));
        }
        (*trendWindow)->show();
        (*trendWindow)->raise();
        (*trendWindow)->activateWindow();
    };
    QObject::connect(window.Ui().Button(QString::fromLatin1(ctl::cmdTrend)), &QPushButton::clicked, watch, open);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), &window);
    QObject::connect(shortcut, &QShortcut::activated, watch, open);
}

}  // namespace console
