#pragma once

// Hostile and broken .mrv files, each with the outcome it must have: the load result and the
// message the conversion shows (empty when it converts). The fuzzer's findings join this
// table, so that every one of them is replayed by CTest and checked by the tests.

#include <functional>
#include <vector>

#include "fuzz/FuzzConversion.h"
#include "mrvwriter/MrvWriter.h"

namespace mrvfuzz {

struct CrashCase {
    const char* name;
    std::function<Bytes()> file;  // builds the .mrv bytes
    bool transparent;
    morva::Data::ReadResults load;
    const char* message;

    // The .mrv bytes and the options byte (transparency only: the plain file).
    Bytes Input() const { return MakeInput(file(), transparent); }
};

// Every case; each file is built only when asked for (a few hundred kilobytes in all).
std::vector<CrashCase> CrashCases();

// One page of width x height with `layers` layers of all-zero pixels (no pixel chunk), at
// depth 8, coloured by one palette of two entries whose index 1 is the background.
mrvwriter::MrvDocument OnePage(std::uint16_t width, std::uint16_t height, int layers = 1);

}  // namespace mrvfuzz
