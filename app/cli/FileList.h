#pragma once

#include <string>
#include <vector>

#include "convert/OutputPath.h"

namespace app::cli {

// The command line's FILE operands, as bytes of the system's narrow code page.

// True for a folder (or a link to one).
bool IsFolder(const std::string& path);

// The ".mrv" files (case ignored) under `folder` and its subfolders, depth first, each
// folder's entries in byte order of their names, so that the same tree always gives the same
// list. Links to folders are not followed: a link loop cannot make the walk endless.
std::vector<std::string> MrvFilesUnder(const std::string& folder, convert::PathCodePage codePage);

// Creates `folder` and any missing parents. Empty on success, else the system's reason.
std::string MakeFolders(const std::string& folder);

#ifdef _WIN32
// cmd.exe hands "*.mrv" over as it is: an operand with '*' or '?' in its last component
// becomes the names it matches, in byte order, folder part kept. An operand that matches
// nothing stays as it is, so its failure names it.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& operands,
                                         convert::PathCodePage codePage);
#endif

}  // namespace app::cli
