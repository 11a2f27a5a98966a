/*
 * Turns the three path macros given at compile time into strings, each built once, on its
 * accessor's first call.
 */
#include "TestPaths.h"

namespace testpaths {

const std::string& SourceDir() {
    static const std::string path = MRV2PSD_SOURCE_DIR;
    return path;
}

const std::string& CliPath() {
    static const std::string path = MRV2PSD_CLI_PATH;
    return path;
}

const std::string& ExePath() {
    static const std::string path = MRV2PSD_EXE_PATH;
    return path;
}

}  // namespace testpaths
