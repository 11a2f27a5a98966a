#pragma once

#include <string>
#include <vector>

namespace app::cli {

// The command line's FILE operands, as UTF-8 on every system (Windows included).

// True for a folder (or a link to one).
bool IsFolder(const std::string& path);

// A path the walk could not read or look at, with the system's reason.
struct UnreadablePath {
    std::string path;
    std::string reason;
};

struct FolderWalk {
    std::vector<std::string> files;
    std::vector<UnreadablePath> unreadable;  // in the order the walk met them
};

// The ".mrv" files (case ignored) under `folder` and its subfolders, depth first, each
// folder's entries in byte order of their names, so that the same tree always gives the same
// list; and every folder or entry it could not read, so that nothing is passed over in
// silence. Links to folders are not followed: a link loop cannot make the walk endless.
FolderWalk MrvFilesUnder(const std::string& folder);

// Creates `folder` and any missing parents. Empty on success, else the system's reason; after
// a failure, the folders it made are removed again: a path that cannot be made whole leaves
// nothing behind.
std::string MakeFolders(const std::string& folder);

#ifdef _WIN32
// cmd.exe hands "*.mrv" over as it is: an operand with '*' or '?' in its last component
// becomes the names it matches, in byte order of their UTF-8, folder part kept. An operand that
// matches nothing goes to `unmatched`, with the reason that says so.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& operands,
                                         std::vector<UnreadablePath>& unmatched);
#endif

}  // namespace app::cli
