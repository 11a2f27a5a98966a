// Writes a benchmark document of palette-indexed pixel art: long runs of one index with about
// 1 % noise, zlib level 6; with "empty", layers without pixels (a file of a few bytes whose
// output is as large as ever). Usage: make_bench_doc PAGES LAYERS SIDE OUT.mrv [empty]

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <string>

#include "mrvwriter/MrvWriter.h"

// Builds the whole document in memory, then writes it once. Returns 2 for wrong arguments, 1 when
// writing throws and 0 on success.
int main(int argc, char** argv) {
    // A fifth argument other than "empty" leaves this false, and with argc at 6 the check below
    // then prints the usage.
    const bool empty = argc == 6 && std::string(argv[5]) == "empty";
    if (argc != 5 && !empty) {
        std::fprintf(stderr, "usage: make_bench_doc PAGES LAYERS SIDE OUT.mrv [empty]\n");
        return 2;
    }
    const int pages = std::atoi(argv[1]);
    const int layers = std::atoi(argv[2]);
    const int side = std::atoi(argv[3]);
    // The seed is fixed and the standard defines this generator's sequence, so the same arguments
    // give the same pixels on each run.
    std::mt19937 random(12345);
    mrvwriter::MrvDocument document;
    std::vector<mrvwriter::Color> colours;
    // The casts keep the low eight bits: i = 40 gives 40, 280 - 256 = 24 and 215.
    for (int i = 0; i < 256; ++i) {
        colours.push_back(mrvwriter::Color{static_cast<std::uint8_t>(i),
                                           static_cast<std::uint8_t>(i * 7),
                                           static_cast<std::uint8_t>(255 - i)});
    }
    document.palettes.push_back({0, colours, {}});
    document.backColorPlain = 0;
    for (int p = 0; p < pages; ++p) {
        mrvwriter::MrvPage page;
        page.name = "page " + std::to_string(p);
        page.width = static_cast<std::uint16_t>(side);
        page.height = static_cast<std::uint16_t>(side);
        for (int l = 0; l < layers; ++l) {
            mrvwriter::MrvLayer layer;
            layer.name = "layer " + std::to_string(l);
            // The layer keeps its name but its pixel vector stays empty, and no random numbers are
            // drawn.
            if (empty) {
                page.layers.push_back(std::move(layer));
                continue;
            }
            // The cast widens the product before it is made: a side of 50000 needs 2500000000
            // pixels, more than a 32-bit int holds.
            layer.pixels.resize(static_cast<std::size_t>(side) * side);
            std::uint8_t run = 0;
            for (std::size_t i = 0; i < layer.pixels.size(); ++i) {
                // A new index is drawn at about one pixel in 64, so runs are around 64 pixels long
                // and carry on over row ends. A noise pixel on the next line leaves `run` alone,
                // so the run resumes after it.
                if (random() % 64 == 0) run = static_cast<std::uint8_t>(random());
                layer.pixels[i] = random() % 100 == 0 ? static_cast<std::uint8_t>(random()) : run;
            }
            page.layers.push_back(std::move(layer));
        }
        document.pages.push_back(std::move(page));
    }
    try {
        mrvwriter::MrvFile(document).WriteTo(argv[4]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_bench_doc: %s\n", e.what());
        return 1;
    }
    return 0;
}
