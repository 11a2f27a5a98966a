// mrv2psd_fuzz_corpus DIR: writes the seed corpus into DIR, one file per seed.

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "fuzz/SeedCorpus.h"
#include "mrvwriter/MrvWriter.h"

// Returns 2 for wrong usage and 1 when building or writing a seed throws; seeds written before the
// exception stay in DIR.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: mrv2psd_fuzz_corpus DIR\n");
        return 2;
    }
    try {
        const std::filesystem::path dir(argv[1]);
        std::filesystem::create_directories(dir);
        int count = 0;
        for (const auto& [name, input] : mrvfuzz::SeedInputs()) {
            // The seed's name is the whole file name, so two seeds sharing a name would go to one
            // path.
            mrvwriter::WriteFile((dir / name).string(), input);
            ++count;
        }
        std::printf("%d seeds in %s\n", count, dir.string().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mrv2psd_fuzz_corpus: %s\n", error.what());
        return 1;
    }
    return 0;
}
