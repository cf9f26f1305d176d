#include "Global.h"

namespace Global {

std::array<const char*, kBaudRows> BaudNames{};
std::array<std::int16_t, kBaudRows> BaudCodes{};
bool TablesReady = false;

void FillBaudTables() {
    if (TablesReady) return;
    static constexpr std::array<const char*, kBaudRows> names{
        "50",   "75",   "110",   "134",   "150",   "300",    "600",    "1200",   "1800",   "2400", "4800",
        "7200", "9600", "19200", "38400", "57600", "115200", "230400", "460800", "921600", "56000"};
    for (int i = 0; i < kBaudRows; ++i) {
        BaudNames[i] = names[i];
        BaudCodes[i] = kBaudTable[i].code;
    }
    TablesReady = true;
}

}  // namespace Global
