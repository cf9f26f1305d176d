#pragma once

// A property that failed is a finding: abort so that libFuzzer keeps the input.

#include <cstdio>
#include <cstdlib>

#define KV27_CHECK(cond)                                                                     \
    do {                                                                                     \
        if (!(cond)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)
