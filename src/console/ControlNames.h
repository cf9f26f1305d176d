#pragma once

// The main window's controls by name. The names are the window's own: the
// layout table gives them, and tests, screen readers and scripts find the
// controls by them. Code names a control through these constants, so that a
// misspelt name does not compile. Plain C++: the reply decoder uses them too.
// Each carries its caption and what it is for: Command8 is "读取" of CH1.

namespace console::names {

inline constexpr char Label5[] = "Label5";              // "KV27-N调试软件", the title
inline constexpr char fraPort[] = "fraPort";            // "通迅口" frame: the PC side of the line
inline constexpr char ComboPort[] = "ComboPort";        // port list (COMn)
inline constexpr char Combt[] = "Combt";                // PC baud rate list
inline constexpr char StopBit[] = "StopBit";            // PC stop bits list
inline constexpr char Parity[] = "Parity";              // PC parity list
inline constexpr char cmdClosePort[] = "cmdClosePort";  // "关闭", closes the port
inline constexpr char cmdOpenPort[] = "cmdOpenPort";    // "打开", opens the port
inline constexpr char Command1[] = "Command1";          // "自动查找", hidden; Ctrl+F and F3 start detection
inline constexpr char fraAddr[] = "fraAddr";            // "地址" frame
inline constexpr char Slaveaddr[] = "Slaveaddr";        // target station address box (0 broadcasts)
inline constexpr char Command38[] = "Command38";        // "重启模块", restart the module
inline constexpr char fraTemp[] = "fraTemp";            // "实时温度(℃)" frame
inline constexpr char CH1[] = "CH1";                    // CH1 temperature box
inline constexpr char Command8[] = "Command8";          // "读取", CH1 temperature
inline constexpr char CH2[] = "CH2";                    // CH2 temperature box
inline constexpr char Command9[] = "Command9";          // "读取", CH2 temperature
inline constexpr char CH3[] = "CH3";                    // CH3 temperature box
inline constexpr char Command10[] = "Command10";        // "读取", CH3 temperature
inline constexpr char CH4[] = "CH4";                    // CH4 temperature box
inline constexpr char Command11[] = "Command11";        // "读取", CH4 temperature
inline constexpr char Command12[] = "Command12";        // "读取所有", all four temperatures
inline constexpr char fraOffset[] = "fraOffset";        // "偏移值设置" frame
inline constexpr char Command3[] = "Command3";          // "设置", CH1 offset
inline constexpr char just1[] = "just1";                // CH1 offset box
inline constexpr char Command2[] = "Command2";          // "读取", CH1 offset
inline constexpr char Command13[] = "Command13";        // "设置", CH2 offset
inline constexpr char just2[] = "just2";                // CH2 offset box
inline constexpr char Command14[] = "Command14";        // "读取", CH2 offset
inline constexpr char Command15[] = "Command15";        // "设置", CH3 offset
inline constexpr char just3[] = "just3";                // CH3 offset box
inline constexpr char Command16[] = "Command16";        // "读取", CH3 offset
inline constexpr char Command17[] = "Command17";        // "设置", CH4 offset
inline constexpr char just4[] = "just4";                // CH4 offset box
inline constexpr char Command18[] = "Command18";        // "读取", CH4 offset
inline constexpr char Command19[] = "Command19";        // "设置所有", all four offsets
inline constexpr char Command22[] = "Command22";        // "读取所有", all four offsets
inline constexpr char Command24[] = "Command24";        // "Reset", offset boxes back to 0 (sends nothing)
inline constexpr char fraStation[] = "fraStation";      // "站地址设置" frame
inline constexpr char Command21[] = "Command21";        // "设置", new station address
inline constexpr char fhGPRSaddr[] = "fhGPRSaddr";      // new station address box
inline constexpr char Command20[] = "Command20";        // "读取", station address
inline constexpr char fraBaud[] = "fraBaud";            // "波特率" frame: the module's rate
inline constexpr char Command6[] = "Command6";          // "设置", module baud rate
inline constexpr char bt[] = "bt";                      // module baud rate list
inline constexpr char Command7[] = "Command7";          // "读取", module baud rate
inline constexpr char fraStop[] = "fraStop";            // "停止位" frame: the module's stop bits
inline constexpr char Command64[] = "Command64";        // "设置", module stop bits
inline constexpr char usart_stop[] = "usart_stop";      // module stop bits list
inline constexpr char Command65[] = "Command65";        // "读取", module stop bits
inline constexpr char fraID[] = "fraID";                // "ID" frame
inline constexpr char random_ID[] = "random_ID";        // module ID box
inline constexpr char Command29[] = "Command29";        // "读取", module ID
inline constexpr char fraParity[] = "fraParity";        // "校验" frame: the module's parity
inline constexpr char Command60[] = "Command60";        // "设置", module parity
inline constexpr char usart_PS[] = "usart_PS";          // module parity list
inline constexpr char Command55[] = "Command55";        // "读取", module parity
inline constexpr char cmdTools[] = "cmdTools";          // "工具", the menu of the added windows and actions
inline constexpr char cmdTrend[] = "cmdTrend";          // "实时曲线", hidden; 工具 menu and Ctrl+T open the trend
inline constexpr char cmdScan[] = "cmdScan";            // "站点扫描", hidden; 工具 menu and Ctrl+Shift+F scan
inline constexpr char Command25[] = "Command25";        // "复位通信参数", reset the module's line settings
inline constexpr char txtMonitor[] = "txtMonitor";      // the monitor
inline constexpr char Command23[] = "Command23";        // "CLR", empties the monitor

}  // namespace console::names
