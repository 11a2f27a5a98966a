// Writes a document whose names hold every byte of code page 932 and every pair a lead byte
// starts, defined or not, and names cut in the middle of a character: wherever two decoders of
// the code page part, the names of this document show it. Usage: make_names_doc OUT.mrv

#include <cstdio>
#include <exception>
#include <string>

#include "mrvwriter/MrvWriter.h"

namespace mrvwriter {
namespace {

// Lead bytes of code page 932: the first of the two bytes of a character.
bool IsLead(int byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// A space after each pair: it can follow no lead byte, so a pair that does not decode ends
// there and the next starts where it should.
constexpr char kSeparator = ' ';

// The whole program: its exit status.
int Run(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_names_doc OUT.mrv\n");
        return 2;
    }
    MrvDocument document;
    document.palettes.push_back({0, {Color::Rgb(40, 90, 200), Color::Rgb(250, 200, 30)}, {}});
    MrvPage page;
    page.width = 2;
    const Bytes pixels = {0, 1};
    page.name = "\x83\x79\x81\x5B\x83\x57\x81";  // ページ, then a lead byte the name cuts off
    std::string singles;
    for (int byte = 1; byte < 256; ++byte) {
        singles += static_cast<char>(byte);
        singles += kSeparator;
    }
    page.layers.push_back({singles, true, pixels, {}});
    for (int lead = 0x81; lead < 256; ++lead) {
        if (!IsLead(lead)) continue;
        std::string pairs;
        for (int trail = 1; trail < 256; ++trail) {
            pairs += static_cast<char>(lead);
            pairs += static_cast<char>(trail);
            pairs += kSeparator;
        }
        page.layers.push_back({pairs, true, pixels, {}});
    }
    document.pages.push_back(page);
    try {
        MrvFile(document).WriteTo(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_names_doc: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace mrvwriter

int main(int argc, char** argv) {
    return mrvwriter::Run(argc, argv);
}
