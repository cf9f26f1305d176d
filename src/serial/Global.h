#pragma once

#include <array>
#include <cstdint>

// Baud rates and the line library's codes for them: row i holds code i.
namespace Global {

struct BaudRow {
    long rate;
    std::int16_t code;
};

// Codes 0 to 19 are the classic table; 56000, which the module offers and a
// PC port can run with a custom divisor, follows as code 20. 43000 has no row:
// the console does not support it.
inline constexpr std::array<BaudRow, 21> kBaudTable = {{
    {50, 0},     {75, 1},     {110, 2},     {134, 3},     {150, 4},     {300, 5},     {600, 6},
    {1200, 7},   {1800, 8},   {2400, 9},    {4800, 10},   {7200, 11},   {9600, 12},   {19200, 13},
    {38400, 14}, {57600, 15}, {115200, 16}, {230400, 17}, {460800, 18}, {921600, 19}, {56000, 20},
}};

inline constexpr int kBaudRows = static_cast<int>(kBaudTable.size());
extern std::array<const char*, kBaudRows> BaudNames;
extern std::array<std::int16_t, kBaudRows> BaudCodes;
extern bool TablesReady;

// Fills the text views of the table once; every cComm calls it when created.
void FillBaudTables();

// The library code of a rate in bit/s, or -1 when the table has no such rate.
constexpr int BaudToCode(long baudrate) {
    for (const BaudRow& row : kBaudTable)
        if (row.rate == baudrate) return row.code;
    return -1;
}
// The rate of a library code, or 0 for a code outside the table.
constexpr long CodeToBaud(int code) {
    for (const BaudRow& row : kBaudTable)
        if (row.code == code) return row.rate;
    return 0;
}

}  // namespace Global
