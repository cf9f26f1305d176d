/*
 * Builds the main window's controls from constant tables. Each kControls row gives a control's
 * name, kind, frame, geometry, caption, font size and tooltip. kLists fills the drop-down lists,
 * and kAccessible adds screen-reader names and descriptions. Controls::Build walks kControls in
 * order and places each widget under a frame already registered by name. It then fills the lists,
 * hides three buttons and applies the accessibility texts. Every built widget is kept in a hash
 * keyed by its object name, where Get and the typed getters find it later; MainWindowControls and
 * MainWindowLists hand out the same tables read-only.
 */
#include "Layout.h"
#include "ControlNames.h"

#include "MonitorView.h"
#include "PortListBox.h"
#include "platform/Fonts.h"
#include "protocol/RegisterMap.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace console {
namespace {

// Point sizes for the fontPt column; Build sets a font only where the size is above zero, so rows
// with 0 keep the font they inherit from the window or their frame.
constexpr double kFramePt = 10.5;
constexpr double kSmallPt = 9;
// Used only by the title label row.
constexpr double kTitlePt = 27.75;

// QT_TRANSLATE_NOOP only marks the text for extraction and leaves it as written; Tr translates it
// when Build runs. The baud tip is shared by both rate lists (Combt and bt), and the offset tip by
// the four offset text boxes just1 to just4.
const char kBaudTip[] = QT_TRANSLATE_NOOP("console::Layout", "不支持43000");
const char kOffsetTip[] = QT_TRANSLATE_NOOP("console::Layout", "设置范围为(-12.8~12.7)");

// clang-format off
constexpr ControlSpec kControls[] = {
    {names::Label5,      Kind::Label,   "",          15,   8, 432,  41, QT_TRANSLATE_NOOP("console::Layout", "KV27-N调试软件"), kTitlePt, nullptr},

    {names::fraPort,     Kind::Frame,   "",          16,  56, 254,  73, QT_TRANSLATE_NOOP("console::Layout", "通迅口"), kSmallPt, nullptr},
    {names::ComboPort,   Kind::List,    names::fraPort,    8,  16,  65,  20, nullptr, kSmallPt, nullptr},
    {names::Combt,       Kind::List,    names::fraPort,   80,  16,  81,  22, nullptr, kFramePt, kBaudTip},
    {names::StopBit,     Kind::List,    names::fraPort,  168,  16,  81,  22, nullptr, kFramePt, QT_TRANSLATE_NOOP("console::Layout", "PC端停止位不支持1.5位")},
    {names::Parity,      Kind::List,    names::fraPort,  168,  40,  81,  22, nullptr, kFramePt, QT_TRANSLATE_NOOP("console::Layout", "校验")},
    {names::cmdClosePort,Kind::Button,  names::fraPort,   32,  40,  37,  23, QT_TRANSLATE_NOOP("console::Layout", "关闭"), kSmallPt, nullptr},
    {names::cmdOpenPort, Kind::Button,  names::fraPort,   96,  39,  39,  23, QT_TRANSLATE_NOOP("console::Layout", "打开"), kSmallPt, nullptr},
    // Lies to the right of its frame and stays hidden; reached by shortcut.
    {names::Command1,    Kind::Button,  names::fraPort,  280,  15,  89,  49, QT_TRANSLATE_NOOP("console::Layout", "自动查找"), 0, QT_TRANSLATE_NOOP("console::Layout", "请先关闭串口")},

    {names::fraAddr,     Kind::Frame,   "",         288,  72,  65,  54, QT_TRANSLATE_NOOP("console::Layout", "地址"), kFramePt, nullptr},
    {names::Slaveaddr,   Kind::TextBox, names::fraAddr,    7,  21,  49,  25, "0", 0, QT_TRANSLATE_NOOP("console::Layout", "需要配置的设备的站地址，广播请用0")},

    {names::Command38,   Kind::Button,  "",         360,  88,  89,  41, QT_TRANSLATE_NOOP("console::Layout", "重启模块"), 0, nullptr},

    {names::fraTemp,     Kind::Frame,   "",          16, 144, 209, 174, QT_TRANSLATE_NOOP("console::Layout", "实时温度(℃)"), kFramePt, nullptr},
    {names::CH1,         Kind::TextBox, names::fraTemp,    7,  21, 113,  25, "", 0, nullptr},
    {names::Command8,    Kind::Button,  names::fraTemp,  135,  21,  57,  25, QT_TRANSLATE_NOOP("console::Layout", "读取"), 0, nullptr},
    {names::CH2,         Kind::TextBox, names::fraTemp,    6,  51, 113,  25, "", 0, nullptr},
    {names::Command9,    Kind::Button,  names::fraTemp,  134,  51,  57,  25, QT_TRANSLATE_NOOP("console::Layout", "读取"), 0, nullptr},
    {names::CH3,         Kind::TextBox, names::fraTemp,    7,  81, 113,  25, "", 0, nullptr},
    {names::Command10,   Kind::Button,  names::fraTemp,  135,  81,  57,  25, QT_TRANSLATE_NOOP("console::Layout", "读取"), 0, nullptr},
    {names::CH4,         Kind::TextBox, names::fraTemp,    6, 111, 113,  25, "", 0, nullptr},
    {names::Command11,   Kind::Button,  names::fraTemp,  134, 111,  57,  25, QT_TRANSLATE_NOOP("console::Layout", "读取"), 0, nullptr},
    {names::Command12,   Kind::Button,  names::fraTemp,   51, 144, 111,  25, QT_TRANSLATE_NOOP("console::Layout", "读取所有"), kFramePt, nullptr},

    {names::fraOffset,   Kind::Frame,   "",         240, 144, 209, 174, QT_TRANSLATE_NOOP("console::Layout", "偏移值设置"), kFramePt, "(-12.8-12.7)"},
    {names::Command3,    Kind::Button,  names::fraOffset,  9,  24,  57,  25, QT_TRANSLATE_NOOP("console::Layout", "设置"), 0, nullptr},
    {names::just1,       Kind::TextBox, names::fraOffset, 73,  24,  57,  25, "0", 0, kOffsetTip},
    {names::Command2,    Kind::Button,  names::fraOffset,145,  24,  57,  25, QT_TRANSLATE_NOOP("console::Layout", "读取"), 0, nullptr},
    {names::Command13,   Kind::Button,  names::fraOffset,  8,  54,  57,  25, QT_TRANSLATE_NOOP("console::Layout", "设置"), 0, nullptr},
    {names::just2,       Kind::TextBox, names::fraOffset, 72,  54,  57,  25, "0", 0, kOffsetTip},
    {names::Command14,   Kind::Button,  names::fraOffset,144,  54,  57,  25, QT_TRANSLATE_NOOP("console::Layout", "读取"), 0, nullptr},
    {names::Command15,   Kind::Button,  names::fraOffset,  9,  84,  57,  25, QT_TRANSLATE_NOOP("console::Layout", "设置"), 0, nullptr},
    {names::just3,       Kind::TextBox, names::fraOffset, 73,  84,  57,  25, "0", 0, kOffsetTip},
    {names::Command16,   Kind::Button,  names::fraOffset,145,  84,  57,  25, QT_TRANSLATE_NOOP("console::Layout", "读取"), 0, nullptr},
    {names::Command17,   Kind::Button,  names::fraOffset,  8, 114,  57,  25, QT_TRANSLATE_NOOP("console::Layout", "设置"), 0, nullptr},
    {names::just4,       Kind::TextBox, names::fraOffset, 72, 114,  57,  25, "0", 0, kOffsetTip},
    {names::Command18,   Kind::Button,  names::fraOffset,144, 114,  57,  25, QT_TRANSLATE_NOOP("console::Layout", "读取"), 0, nullptr},
    {names::Command19,   Kind::Button,  names::fraOffset,  9, 144,  90,  25, QT_TRANSLATE_NOOP("console::Layout", "设置所有"), kFramePt, nullptr},
    {names::Command22,   Kind::Button,  names::fraOffset,108, 144,  93,  25, QT_TRANSLATE_NOOP("console::Layout", "读取所有"), kFramePt, nullptr},
    {names::Command24,   Kind::Button,  names::fraOffset,156,   0,  52,  22, "Reset", kSmallPt, nullptr},

    {names::fraStation,  Kind::Frame,   "",          16, 321, 209,  57, QT_TRANSLATE_NOOP("console::Layout", "站地址设置"), kFramePt, nullptr},
    {names::Command21,   Kind::Button,  names::fraStation, 8,  24,  57,  25, QT_TRANSLATE_NOOP("console::Layout", "设置"), 0, nullptr},
    {names::fhGPRSaddr,  Kind::TextBox, names::fraStation,72,  24,  57,  25, "1", 0, nullptr},
    {names::Command20,   Kind::Button,  names::fraStation,144, 24,  57,  25, QT_TRANSLATE_NOOP("console::Layout", "读取"), 0, nullptr},

    {names::fraBaud,     Kind::Frame,   "",         240, 321, 209,  57, QT_TRANSLATE_NOOP("console::Layout", "波特率"), kFramePt, nullptr},
    {names::Command6,    Kind::Button,  names::fraBaud,    8,  24,  49,  25, QT_TRANSLATE_NOOP("console::Layout", "设置"), 0, nullptr},
    {names::bt,          Kind::List,    names::fraBaud,   64,  24,  81,  22, nullptr, kFramePt, kBaudTip},
    {names::Command7,    Kind::Button,  names::fraBaud,  152,  24,  49,  25, QT_TRANSLATE_NOOP("console::Layout", "读取"), 0, nullptr},

    {names::fraStop,     Kind::Frame,   "",          16, 384, 209,  57, QT_TRANSLATE_NOOP("console::Layout", "停止位"), kFramePt, nullptr},
    {names::Command64,   Kind::Button,  names::fraStop,    8,  24,  49,  25, QT_TRANSLATE_NOOP("console::Layout", "设置"), 0, nullptr},
    {names::usart_stop,  Kind::List,    names::fraStop,   64,  24,  81,  22, nullptr, kFramePt, QT_TRANSLATE_NOOP("console::Layout", "PC端不支持1.5，可使用2.0停止位测试")},
    {names::Command65,   Kind::Button,  names::fraStop,  152,  24,  49,  25, QT_TRANSLATE_NOOP("console::Layout", "读取"), 0, nullptr},

    {names::fraID,       Kind::Frame,   "",         240, 384, 209,  54, "ID", kFramePt, nullptr},
    {names::random_ID,   Kind::TextBox, names::fraID,      7,  21, 113,  25, "", 0, QT_TRANSLATE_NOOP("console::Layout", "随机ID，会重复")},
    {names::Command29,   Kind::Button,  names::fraID,    135,  21,  57,  25, QT_TRANSLATE_NOOP("console::Layout", "读取"), 0, nullptr},

    {names::fraParity,   Kind::Frame,   "",          16, 448, 209,  59, QT_TRANSLATE_NOOP("console::Layout", "校验"), kFramePt, nullptr},
    {names::Command60,   Kind::Button,  names::fraParity,  8,  24,  49,  25, QT_TRANSLATE_NOOP("console::Layout", "设置"), 0, nullptr},
    {names::usart_PS,    Kind::List,    names::fraParity, 64,  24,  81,  22, nullptr, kFramePt, nullptr},
    {names::Command55,   Kind::Button,  names::fraParity,152,  24,  49,  25, QT_TRANSLATE_NOOP("console::Layout", "读取"), 0, nullptr},

    // The free strip between the parity frame and 复位通信参数: one menu
    // gathers the added windows and actions, so the strip never runs out.
    {names::cmdTools,    Kind::Button,  "",         232, 450, 120,  26, QT_TRANSLATE_NOOP("console::Layout", "工具"), kSmallPt,
     QT_TRANSLATE_NOOP("console::Layout", "实时曲线, 站点扫描, 通信统计, 保存和应用配置")},
    // Hidden, with no room of their own: reached through 工具 and their shortcuts.
    {names::cmdTrend,    Kind::Button,  "",           0,   0,   0,   0, QT_TRANSLATE_NOOP("console::Layout", "实时曲线"), kSmallPt, "Ctrl+T"},
    {names::cmdScan,     Kind::Button,  "",           0,   0,   0,   0, QT_TRANSLATE_NOOP("console::Layout", "站点扫描"), kSmallPt,
     QT_TRANSLATE_NOOP("console::Layout", "扫描本线路上的站点1到247, 列出每个站点的地址和ID (Ctrl+Shift+F)")},

    {names::Command25,   Kind::Button,  "",         360, 456,  89,  33, QT_TRANSLATE_NOOP("console::Layout", "复位通信参数"), kSmallPt,
     QT_TRANSLATE_NOOP("console::Layout", "在模块上电2秒内发送指令可进行波特率，校验，停止位，站地址复位成9600，8 N 1 1")},

    {names::txtMonitor,  Kind::Monitor, "",          16, 517, 430, 107, "", kSmallPt, nullptr},
    // Created after the monitor so that it lies over the monitor's top edge.
    {names::Command23,   Kind::Button,  "",         368, 512,  55,  22, "CLR", 0, nullptr},
};

// The rate lists are the module's own list, each item carrying its rate.
constexpr std::string_view kPcStop[] = {"1", "2"};
// The PC-side stop bit and parity lists hold text only; Build adds the entries in array order, so
// an entry's list index is its position here.
constexpr std::string_view kPcParity[] = {"None", "Odd", "Even"};

// What an assistive tool says of a control, where its caption and frame do
// not tell it: a text box's name, or what a list is for (a list's name is
// its current entry, which is what a screen reader reads of it).
struct AccessibleSpec {
    // Object name of a control from kControls; Build uses the looked-up widget without a null
    // check, so the name must exist there.
    const char* name;
    // Set as the accessible name when non-null; text boxes and buttons get one here.
    const char* accessibleName;
    // When non-null, becomes the accessible description, which Build merges with the control's
    // tooltip.
    const char* description;
};

// Rows name text boxes, lists and buttons whose captions alone do not identify them; a row may
// give a name, a description or both, and row order does not matter because every control already
// exists when this table is applied.
constexpr AccessibleSpec kAccessible[] = {
    {names::CH1, QT_TRANSLATE_NOOP("console::Layout", "CH1 温度"), nullptr},       {names::CH2, QT_TRANSLATE_NOOP("console::Layout", "CH2 温度"), nullptr},
    {names::CH3, QT_TRANSLATE_NOOP("console::Layout", "CH3 温度"), nullptr},       {names::CH4, QT_TRANSLATE_NOOP("console::Layout", "CH4 温度"), nullptr},
    {names::just1, QT_TRANSLATE_NOOP("console::Layout", "CH1 偏移值"), nullptr},   {names::just2, QT_TRANSLATE_NOOP("console::Layout", "CH2 偏移值"), nullptr},
    {names::just3, QT_TRANSLATE_NOOP("console::Layout", "CH3 偏移值"), nullptr},   {names::just4, QT_TRANSLATE_NOOP("console::Layout", "CH4 偏移值"), nullptr},
    {names::Slaveaddr, QT_TRANSLATE_NOOP("console::Layout", "目标地址"), nullptr}, {names::fhGPRSaddr, QT_TRANSLATE_NOOP("console::Layout", "站地址"), nullptr},
    {names::random_ID, "ID", nullptr},       {names::txtMonitor, QT_TRANSLATE_NOOP("console::Layout", "通讯监视"), nullptr},
    {names::ComboPort, nullptr, QT_TRANSLATE_NOOP("console::Layout", "串口")},     {names::Combt, nullptr, QT_TRANSLATE_NOOP("console::Layout", "PC端波特率")},
    {names::StopBit, nullptr, QT_TRANSLATE_NOOP("console::Layout", "PC端停止位")}, {names::Parity, nullptr, QT_TRANSLATE_NOOP("console::Layout", "PC端校验")},
    {names::bt, nullptr, QT_TRANSLATE_NOOP("console::Layout", "模块波特率")},      {names::usart_stop, nullptr, QT_TRANSLATE_NOOP("console::Layout", "模块停止位")},
    {names::usart_PS, nullptr, QT_TRANSLATE_NOOP("console::Layout", "模块校验")},
    // The sending buttons share their captions ("读取", "设置"); each says
    // what it reads or sets, so that a screen reader tells them apart.
    {names::Command8, QT_TRANSLATE_NOOP("console::Layout", "读取 CH1 温度"), nullptr},
    {names::Command9, QT_TRANSLATE_NOOP("console::Layout", "读取 CH2 温度"), nullptr},
    {names::Command10, QT_TRANSLATE_NOOP("console::Layout", "读取 CH3 温度"), nullptr},
    {names::Command11, QT_TRANSLATE_NOOP("console::Layout", "读取 CH4 温度"), nullptr},
    {names::Command12, QT_TRANSLATE_NOOP("console::Layout", "读取所有温度"), nullptr},
    {names::Command3, QT_TRANSLATE_NOOP("console::Layout", "设置 CH1 偏移值"), nullptr},
    {names::Command13, QT_TRANSLATE_NOOP("console::Layout", "设置 CH2 偏移值"), nullptr},
    {names::Command15, QT_TRANSLATE_NOOP("console::Layout", "设置 CH3 偏移值"), nullptr},
    {names::Command17, QT_TRANSLATE_NOOP("console::Layout", "设置 CH4 偏移值"), nullptr},
    {names::Command2, QT_TRANSLATE_NOOP("console::Layout", "读取 CH1 偏移值"), nullptr},
    {names::Command14, QT_TRANSLATE_NOOP("console::Layout", "读取 CH2 偏移值"), nullptr},
    {names::Command16, QT_TRANSLATE_NOOP("console::Layout", "读取 CH3 偏移值"), nullptr},
    {names::Command18, QT_TRANSLATE_NOOP("console::Layout", "读取 CH4 偏移值"), nullptr},
    {names::Command19, QT_TRANSLATE_NOOP("console::Layout", "设置所有偏移值"), nullptr},
    {names::Command22, QT_TRANSLATE_NOOP("console::Layout", "读取所有偏移值"), nullptr},
    {names::Command24, QT_TRANSLATE_NOOP("console::Layout", "偏移值输入清零"), nullptr},
    {names::Command21, QT_TRANSLATE_NOOP("console::Layout", "设置站地址"), nullptr},
    {names::Command20, QT_TRANSLATE_NOOP("console::Layout", "读取站地址"), nullptr},
    {names::Command6, QT_TRANSLATE_NOOP("console::Layout", "设置模块波特率"), nullptr},
    {names::Command7, QT_TRANSLATE_NOOP("console::Layout", "读取模块波特率"), nullptr},
    {names::Command64, QT_TRANSLATE_NOOP("console::Layout", "设置模块停止位"), nullptr},
    {names::Command65, QT_TRANSLATE_NOOP("console::Layout", "读取模块停止位"), nullptr},
    {names::Command60, QT_TRANSLATE_NOOP("console::Layout", "设置模块校验"), nullptr},
    {names::Command55, QT_TRANSLATE_NOOP("console::Layout", "读取模块校验"), nullptr},
    {names::Command29, QT_TRANSLATE_NOOP("console::Layout", "读取 ID"), nullptr},
};

// Every name must be a List row of kControls, since Build calls addItem on the looked-up box
// without a null check. A row may give texts, rates or both, with texts added first; the two baud
// lists take no texts and draw their entries from the module's rate table.
constexpr ListSpec kLists[] = {
    {names::Combt, {}, kv27::kBaudRates},
    {names::StopBit, kPcStop},
    {names::Parity, kPcParity},
    {names::bt, {}, kv27::kBaudRates},
    {names::usart_stop, kv27::kStopBitsNames},
    {names::usart_PS, kv27::kParityNames},
};
// clang-format on

// The table's texts in the language installed now; untouched where there is
// no translation (numbers, "CLR", "Reset").
QString Tr(const char* text) { return QCoreApplication::translate("console::Layout", text); }

// Makes the bare widget for one row; Build applies placement, name, font and tooltip afterwards.
// Captions are translated for frames, labels and buttons.
QWidget* Create(const ControlSpec& c, QWidget* parent) {
    switch (c.kind) {
        case Kind::Frame: return new QGroupBox(Tr(c.caption), parent);
        case Kind::Label: {
            auto* l = new QLabel(Tr(c.caption), parent);
            l->setAlignment(Qt::AlignCenter);
            return l;
        }
        case Kind::TextBox: {
            // A text box's caption is its initial content ("0", "1" or empty), taken as UTF-8 and
            // not passed through Tr, so a translation cannot change the starting value.
            auto* t = new QLineEdit(QString::fromUtf8(c.caption), parent);
            t->setAlignment(Qt::AlignCenter);
            return t;
        }
        case Kind::List: {
            // The comparison is on the characters, not the pointer, so only the ComboPort row gets
            // a PortListBox and every other list is a plain QComboBox; non-editable lists accept
            // only their own entries.
            auto* l = std::string_view(c.name) == names::ComboPort ? new PortListBox(parent) : new QComboBox(parent);
            l->setEditable(false);
            return l;
        }
        case Kind::Button: return new QPushButton(Tr(c.caption), parent);
        case Kind::Monitor: return new MonitorView(parent);
    }
    return nullptr;
}

}  // namespace

// Both return views of the same arrays Build iterates; nothing is copied.
std::span<const ControlSpec> MainWindowControls() { return kControls; }
std::span<const ListSpec> MainWindowLists() { return kLists; }

// Lookups return null until Build has run, since the hash starts empty.
void Controls::Build(QWidget* window) {
    // Set first so that rows with fontPt 0 inherit this size through Qt's font propagation from
    // parent to child.
    window->setFont(platform::SongFont(kWindowFontPt));
    for (const ControlSpec& c : kControls) {
        // An empty parent string places the control on the window; otherwise its frame is looked
        // up by name, so a frame's row must come before its children's rows. A child listed before
        // its frame would get a null parent and be created as a separate top-level widget.
        QWidget* parent = *c.parent ? byName_.value(QString::fromLatin1(c.parent)) : window;
        QWidget* w = Create(c, parent);
        w->setObjectName(QString::fromLatin1(c.name));
        // Coordinates are relative to the parent: ComboPort at (8, 16) inside fraPort at (16, 56)
        // lands at (24, 72) in the window.
        w->setGeometry(c.x, c.y, c.w, c.h);
        // The second argument is true only for the title label, the sole Label row.
        if (c.fontPt > 0) w->setFont(platform::SongFont(c.fontPt, c.kind == Kind::Label));
        if (c.tooltip) w->setToolTip(Tr(c.tooltip));
        // A repeated name would replace the earlier entry, so Get would return the later widget.
        byName_.insert(w->objectName(), w);
    }
    // The title colour is set by style sheet; the cast yields null and the step is skipped if the
    // Label5 row is not a label.
    if (auto* title = qobject_cast<QLabel*>(Get(QString::fromLatin1(names::Label5))))
        title->setStyleSheet(QStringLiteral("color: #0000FF;"));
    for (const ListSpec& l : kLists) {
        QComboBox* box = List(QString::fromLatin1(l.name));
        for (const std::string_view item : l.items)
            box->addItem(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())));
        // A rate shows as its decimal number and carries it as int item data, so a rate of 9600
        // would appear as "9600" with data 9600.
        for (const std::uint32_t rate : l.rates) box->addItem(QString::number(rate), static_cast<int>(rate));
        // Every list starts with no entry chosen (index -1, blank text) until the user or other
        // code picks one.
        box->setCurrentIndex(-1);
    }
    // Command1 sits at x 280 inside a frame only 254 wide, and cmdTrend and cmdScan have zero
    // size, so all three are hidden rather than shown out of place.
    for (const char* hidden : {names::Command1, names::cmdTrend, names::cmdScan})
        Get(QString::fromLatin1(hidden))->setVisible(false);
    for (const AccessibleSpec& a : kAccessible) {
        QWidget* w = Get(QString::fromLatin1(a.name));
        if (a.accessibleName) w->setAccessibleName(Tr(a.accessibleName));
        // Rows without a description leave the accessible description untouched.
        if (!a.description) continue;
        // The description takes the tooltip's place for a tool, so it keeps its hint.
        const QString purpose = Tr(a.description), tip = w->toolTip();
        // The purpose alone is used when there is no tooltip or the purpose already contains it;
        // otherwise both are joined. For Parity, PC端校验 contains the tip 校验, so only the purpose is
        // used. For Combt, PC端波特率 and the baud tip are joined, and ComboPort has no tooltip, so it
        // gets 串口 only.
        w->setAccessibleDescription(tip.isEmpty() || purpose.contains(tip, Qt::CaseInsensitive)
                                        ? purpose
                                        : QCoreApplication::translate("console::Layout", "%1，%2").arg(purpose, tip));
    }
}

// Each typed getter returns null when the name is unknown or the widget is of another class, since
// qobject_cast of null or of a mismatched object gives null.
QPushButton* Controls::Button(const QString& name) const { return qobject_cast<QPushButton*>(Get(name)); }
QLineEdit* Controls::Text(const QString& name) const { return qobject_cast<QLineEdit*>(Get(name)); }
QComboBox* Controls::List(const QString& name) const { return qobject_cast<QComboBox*>(Get(name)); }
// Finds the single Monitor row by its fixed name.
MonitorView* Controls::Monitor() const {
    return qobject_cast<MonitorView*>(Get(QString::fromLatin1(names::txtMonitor)));
}

}  // namespace console
