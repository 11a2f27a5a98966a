#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace convert {

// How a path's bytes are scanned for separators and dots.
enum class PathCodePage {
    Utf8,      // plain scan: no byte of a multibyte character is a separator or a dot
    ShiftJis,  // code page 932: a lead byte (0x81-0x9F, 0xE0-0xFC) takes the next byte with it
};

struct PathLimits {
    std::size_t drive;  // buffer sizes, terminator included
    std::size_t directory;
    std::size_t baseName;
    std::size_t extension;
};

// Windows keeps 3/256/256/256 bytes; elsewhere the folder may be as long as the system allows.
PathLimits DefaultPathLimits();

struct SplitPathParts {
    std::string drive;
    std::string directory;
    std::string baseName;
    std::string extension;
};

// Splits like the C runtime's _splitpath_s. False (all parts empty) when a part does not fit.
bool SplitPath(const std::string& path, PathCodePage codePage, const PathLimits& limits,
               SplitPathParts& parts);

// The extension of the path's last component, from its last dot ("" when it has none).
std::string FindExtension(const std::string& path, PathCodePage codePage);

// True when the extension is ".mrv", case ignored: the files a drop converts.
bool HasMrvExtension(const std::string& path, PathCodePage codePage);

// True when the path cannot take a new file: anything (a file, a folder, a dangling link)
// exists there, or the name is longer than the file system takes.
bool PathExists(const std::string& path);

// `path`'s last component (its file name) in `folder`, joined by a separator when the folder
// does not end in one.
std::string PathInFolder(const std::string& folder, const std::string& path, PathCodePage codePage);

using ExistsFunction = std::function<bool(const std::string&)>;

// The names an output beside `sourcePath` may take, in order: base name + ".psd", then
// " (0)" ... " (998)". Next() gives the first of them after the last one given that `exists`
// says is free, so that an output whose name was taken meanwhile goes on with the next.
// Files written with the output under its name (".aco" for "pic (2).aco" beside
// "pic (2).psd") are its `companions`: a name is free only when theirs are free too.
class OutputPathChooser {
public:
    OutputPathChooser(const std::string& sourcePath, PathCodePage codePage = PathCodePage::Utf8,
                      const PathLimits& limits = DefaultPathLimits(),
                      ExistsFunction exists = PathExists, std::vector<std::string> companions = {});
    // Empty when the path does not split or no name is left.
    std::string Next();

private:
    std::string stem_;  // drive, folder and base name
    int next_ = 0;      // 0: the plain name; n: " (n-1)"
    ExistsFunction exists_;
    std::vector<std::string> companions_;
};

// `outputPath` (ending in ".psd") with `extension` in place of ".psd".
std::string CompanionPath(const std::string& outputPath, const std::string& extension);

// The first free name of the OutputPathChooser.
std::string MakeOutputPath(const std::string& sourcePath,
                           PathCodePage codePage = PathCodePage::Utf8,
                           const PathLimits& limits = DefaultPathLimits(),
                           const ExistsFunction& exists = PathExists);

// The output's name before any number is added, as one spelling of the folder: the absolute
// path of MakeOutputPath's first choice without ".psd", ASCII letters in lower case (some file
// systems ignore case). Outputs of two sources can share a name only when one key begins with
// the other. Touches no file.
std::string OutputKey(const std::string& sourcePath, PathCodePage codePage);

}  // namespace convert
