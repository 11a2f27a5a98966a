#pragma once

#include <string>

namespace convert {

// `mrv2psd --info`: a document's structure for a person or a script, converting nothing.
// Loads `path` as a conversion does (one memory budget, the same refusals, thrown as the
// load's morva::reader::LoadError) and returns one line of JSON: the settings, the palettes, the
// pages with size and palette, the layers with visibility and name. A name is given twice, as its
// stored bytes ("bytes", every byte outside printable ASCII as \xHH) and as text decoded from code
// page 932 ("text"). The path is "file", as text when it is UTF-8, else as escaped bytes.
std::string DescribeDocument(const std::string& path);

}  // namespace convert
