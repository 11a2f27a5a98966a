#pragma once

#include <string>

namespace app::cli {

// A file name as the command line prints it. A name with a control character (a newline, an
// escape sequence, a C1 control in UTF-8) would split one message over two lines or drive the
// terminal; such a name is printed in the shell's $'...' quoting, with the control characters,
// backslashes and quotes escaped, which a script can still tell apart and a user can paste. Any
// other name is printed as it is.
std::string QuotedName(const std::string& name);

}  // namespace app::cli
