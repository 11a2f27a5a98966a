#pragma once

// The one entry that the fuzzer, the replay and the crash-case tests run: an .mrv file's bytes
// followed by one byte of options (transparency, the output choices), converted the way the
// dialog converts a dropped file, except that the source comes from memory and the output is
// counted and discarded, so no file is touched; ConvertInputInFolder goes through real files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/ConversionOptions.h"
#include "model/Data.h"

namespace mrvfuzz {

using Bytes = std::vector<unsigned char>;

// The bits of the input's last byte. With none of the choice bits set, the file is the plain
// one; the fuzzer flips them like any other byte.
constexpr std::uint8_t kTransparent = 1;
constexpr std::uint8_t kNameTaken = 2;  // ConvertInputInFolder only
constexpr std::uint8_t kUnicodeNames = 4;
constexpr std::uint8_t kPreview = 8;
constexpr std::uint8_t kRle = 16;
constexpr std::uint8_t kUtf8Names = 32;  // the Unicode names decoded from UTF-8, not CP932

// What an options byte asks for.
convert::ConversionOptions OptionsOf(std::uint8_t options);

// Every conversion here runs with this memory budget instead of the machine's, so that
// outcomes do not depend on the machine and the fuzzer meets the budget long before its own
// allocation limit. fuzz/run.sh reads the figure from this line for the fuzzer's limits.
constexpr std::uint64_t kBudgetBytes = std::uint64_t{16} << 20;

// A file of a few hundred bytes may describe gigabytes of output (a page enlarged after its
// layers were made, a 30000-pixel square canvas); the same loops would only run longer. The
// write stops here, and the file counts as converted.
constexpr std::uint64_t kMaxOutputBytes = std::uint64_t{4} << 20;

struct Outcome {
    morva::Data::ReadResults load = morva::Data::ReadResults::Success;
    std::string message;            // the message shown; empty when the file was converted
    std::uint64_t outputBytes = 0;  // the size of the Photoshop file, when converted
    bool outputCut = false;         // the write stopped at kMaxOutputBytes
};

// `input` is the .mrv bytes and the options byte; an empty input converts nothing.
Outcome ConvertInput(const std::uint8_t* input, std::size_t size);

// The same input converted the way a drop is, through the file system: the .mrv bytes become
// "doc.mrv" in `folder` (an empty folder of its own), and the output goes beside it through the
// real output file and naming. When the options byte has kNameTaken set, "doc.psd" is
// taken beforehand, so that the output must find the next name. Afterwards the folder must
// hold the source, the taken name and, exactly when the file was converted, one new .psd and
// nothing else (no temporary): otherwise the process aborts, which the fuzzer reports. The
// folder is emptied again. The output's size is capped by the caller (a file size limit, with
// SIGXFSZ ignored), not here.
Outcome ConvertInputInFolder(const std::uint8_t* input, std::size_t size,
                             const std::string& folder);

// The input for `mrv` with transparency on or off.
Bytes MakeInput(const Bytes& mrv, bool transparent);
// The input for `mrv` with an options byte of the bits above.
Bytes MakeInput(const Bytes& mrv, std::uint8_t options);

// The enumerator's name, for the replay's lines and the tests' messages.
const char* ReadResultName(morva::Data::ReadResults result);

}  // namespace mrvfuzz
