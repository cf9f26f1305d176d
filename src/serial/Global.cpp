/*
 * Builds the text and code views of kBaudTable once; the names live in a function-static array, so
 * the pointers in BaudNames stay valid after filling.
 */
#include "Global.h"

#include <string>

namespace Global {

std::array<const char*, kBaudRows> BaudNames{};
std::array<std::int16_t, kBaudRows> BaudCodes{};
bool TablesReady = false;

void FillBaudTables() {
    if (TablesReady) return;
    static std::array<std::string, kBaudRows> names;
    for (int i = 0; i < kBaudRows; ++i) {
        names[i] = std::to_string(kBaudTable[i].rate);
        BaudNames[i] = names[i].c_str();
        BaudCodes[i] = kBaudTable[i].code;
    }
    TablesReady = true;
}

}  // namespace Global
