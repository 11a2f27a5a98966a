#pragma once

#include <string>

namespace testpaths {

// Where the tests find the checkout and the programs they run. Only TestPaths.cpp is compiled
// with these paths, so that every other test source compiles alike in any checkout.
const std::string& SourceDir();
const std::string& CliPath();  // the command line
const std::string& ExePath();  // the Windows dialog; empty where it is not built

}  // namespace testpaths
