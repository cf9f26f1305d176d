#include "Global.h"

#include <cstdlib>

namespace Global {

std::array<const char*, kBaudRows> BaudNames{};
std::array<std::int16_t, kBaudRows> BaudCodes{};
bool TablesReady = false;

void FillBaudTables() {
    if (TablesReady) return;
    static constexpr std::array<const char*, kBaudRows> names{
        "50",   "75",   "110",  "134",   "150",   "300",   "600",    "1200",   "1800",   "2400",
        "4800", "7200", "9600", "19200", "38400", "57600", "115200", "230400", "460800", "921600"};
    for (int i = 0; i < kBaudRows; ++i) {
        BaudNames[i] = names[i];
        BaudCodes[i] = static_cast<std::int16_t>(i);
    }
    TablesReady = true;
}

int BaudToCode(long baudrate) {
    FillBaudTables();
    for (int i = 0; i < kBaudRows; ++i)
        if (std::atol(BaudNames[i]) == baudrate) return BaudCodes[i];
    return -1;
}

long CodeToBaud(int code) {
    FillBaudTables();
    for (int i = 0; i < kBaudRows; ++i)
        if (BaudCodes[i] == code) return std::atol(BaudNames[i]);
    return 0;
}

}  // namespace Global
