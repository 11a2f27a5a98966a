// Writes the tests' small sample document to the path given, for the screenshot script.
#include <cstdio>
#include <exception>

#include "SampleDocument.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.mrv\n", argv[0]);
        return 2;
    }
    try {
        qttest::WriteSampleMrv(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
