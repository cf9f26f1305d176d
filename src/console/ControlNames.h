#pragma once

// The main window's controls by name. The names are the window's own: the
// layout table gives them, and tests, screen readers and scripts find the
// controls by them. Code names a control through these constants, so that a
// misspelt name does not compile. Plain C++: the reply decoder uses them too.

namespace console::ctl {

inline constexpr char Label5[] = "Label5";
inline constexpr char fraPort[] = "fraPort";
inline constexpr char ComboPort[] = "ComboPort";
inline constexpr char Combt[] = "Combt";
inline constexpr char StopBit[] = "StopBit";
inline constexpr char Parity[] = "Parity";
inline constexpr char cmdClosePort[] = "cmdClosePort";
inline constexpr char cmdOpenPort[] = "cmdOpenPort";
inline constexpr char Command1[] = "Command1";
inline constexpr char fraAddr[] = "fraAddr";
inline constexpr char Slaveaddr[] = "Slaveaddr";
inline constexpr char Command38[] = "Command38";
inline constexpr char fraTemp[] = "fraTemp";
inline constexpr char CH1[] = "CH1";
inline constexpr char Command8[] = "Command8";
inline constexpr char CH2[] = "CH2";
inline constexpr char Command9[] = "Command9";
inline constexpr char CH3[] = "CH3";
inline constexpr char Command10[] = "Command10";
inline constexpr char CH4[] = "CH4";
inline constexpr char Command11[] = "Command11";
inline constexpr char Command12[] = "Command12";
inline constexpr char fraOffset[] = "fraOffset";
inline constexpr char Command3[] = "Command3";
inline constexpr char just1[] = "just1";
inline constexpr char Command2[] = "Command2";
inline constexpr char Command13[] = "Command13";
inline constexpr char just2[] = "just2";
inline constexpr char Command14[] = "Command14";
inline constexpr char Command15[] = "Command15";
inline constexpr char just3[] = "just3";
inline constexpr char Command16[] = "Command16";
inline constexpr char Command17[] = "Command17";
inline constexpr char just4[] = "just4";
inline constexpr char Command18[] = "Command18";
inline constexpr char Command19[] = "Command19";
inline constexpr char Command22[] = "Command22";
inline constexpr char Command24[] = "Command24";
inline constexpr char fraStation[] = "fraStation";
inline constexpr char Command21[] = "Command21";
inline constexpr char fhGPRSaddr[] = "fhGPRSaddr";
inline constexpr char Command20[] = "Command20";
inline constexpr char fraBaud[] = "fraBaud";
inline constexpr char Command6[] = "Command6";
inline constexpr char bt[] = "bt";
inline constexpr char Command7[] = "Command7";
inline constexpr char fraStop[] = "fraStop";
inline constexpr char Command64[] = "Command64";
inline constexpr char usart_stop[] = "usart_stop";
inline constexpr char Command65[] = "Command65";
inline constexpr char fraID[] = "fraID";
inline constexpr char random_ID[] = "random_ID";
inline constexpr char Command29[] = "Command29";
inline constexpr char fraParity[] = "fraParity";
inline constexpr char Command60[] = "Command60";
inline constexpr char usart_PS[] = "usart_PS";
inline constexpr char Command55[] = "Command55";
inline constexpr char cmdTrend[] = "cmdTrend";
inline constexpr char cmdScan[] = "cmdScan";
inline constexpr char Command25[] = "Command25";
inline constexpr char txtMonitor[] = "txtMonitor";
inline constexpr char Command23[] = "Command23";

}  // namespace console::ctl
