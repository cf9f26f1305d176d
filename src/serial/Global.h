#pragma once

#include <array>
#include <cstdint>

// Baud rates and the line library's codes for them: row i holds code i.
namespace Global {

inline constexpr int kBaudRows = 20;
extern std::array<const char*, kBaudRows> BaudNames;
extern std::array<std::int16_t, kBaudRows> BaudCodes;
extern bool TablesReady;

// Fills the tables once; every cComm calls it when created.
void FillBaudTables();

// The library code of a rate in bit/s, or -1 when the table has no such rate.
int BaudToCode(long baudrate);
// The rate of a library code, or 0 for a code outside the table.
long CodeToBaud(int code);

}  // namespace Global
