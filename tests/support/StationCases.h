#pragma once

// How a typed station number is read, in one table for the window and the
// tool: the window's target box takes a decimal number rounded to the
// nearest whole one, ties to even, from 0 to 255; the tool's --station for a
// restart takes a whole number from 0 to 247. Both readers' tests walk it.

namespace stationcases {

inline constexpr int kRefused = -1;

struct Case {
    const char* text;
    int window;  // the station the window's target box sends to; kRefused
    int tool;    // the station `kv27-ctl restart --station` takes; kRefused
};

inline constexpr Case kCases[] = {
    {"0", 0, 0},
    {"7", 7, 7},
    {"+7", 7, 7},
    {"247", 247, 247},
    {"248", 248, kRefused},
    {"255", 255, kRefused},
    {"256", kRefused, kRefused},
    {"-1", kRefused, kRefused},
    {"2.5", 2, kRefused},
    {"3.5", 4, kRefused},
    {"254.7", 255, kRefused},
    {"255.5", kRefused, kRefused},
    {"-0.4", 0, kRefused},
    {" 17 ", 17, kRefused},
    {"5.", 5, kRefused},
    {".5", 0, kRefused},
    {"1e2", kRefused, kRefused},
    {"0x10", kRefused, kRefused},
    {"nan", kRefused, kRefused},
    {"1,5", kRefused, kRefused},
    {"abc", kRefused, kRefused},
    {"", kRefused, kRefused},
};

}  // namespace stationcases
