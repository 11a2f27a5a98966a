/*
 * Returns a name either untouched or as one $'...' word. NeedsQuoting scans the whole name first,
 * and only a hit sends it through the escaping loop. Both passes use IsControl and IsC1At, so
 * whatever triggers the quoting is also escaped.
 */
#include "app/cli/QuotedName.h"

#include <cstdio>

namespace app::cli {

namespace {

constexpr unsigned char kUtf8C1Lead = 0xC2;  // U+0080 ... U+009F: 0xC2 0x80 ... 0xC2 0x9F

bool IsControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

// The mask keeps the top three bits, so second bytes 0x80 to 0x9F match: C2 85 is a control, C2 A9
// is not. A lead byte that ends the name never matches.
bool IsC1At(const std::string& name, std::size_t i) {
    return static_cast<unsigned char>(name[i]) == kUtf8C1Lead && i + 1 < name.size() &&
           (static_cast<unsigned char>(name[i + 1]) & 0xE0) == 0x80;
}

// A backslash or quote alone does not count: a'b is returned as it is.
bool NeedsQuoting(const std::string& name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (IsControl(static_cast<unsigned char>(name[i])) || IsC1At(name, i)) return true;
    }
    return false;
}

std::string Hex(unsigned char byte) {
    char text[5];
    std::snprintf(text, sizeof text, "\\x%02X", byte);
    return text;
}

}  // namespace

std::string QuotedName(const std::string& name) {
    if (!NeedsQuoting(name)) return name;
    std::string quoted = "$'";
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        switch (byte) {
            case '\n':
                quoted += "\\n";
                break;
            case '\t':
                quoted += "\\t";
                break;
            case '\r':
                quoted += "\\r";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\'':
                quoted += "\\'";
                break;
            default:
                if (IsControl(byte)) {
                    quoted += Hex(byte);
                } else if (IsC1At(name, i)) {
                    // The increment consumes the second byte too, so C2 85 becomes \xC2\x85 and
                    // the loop resumes after the pair.
                    quoted += Hex(byte) + Hex(static_cast<unsigned char>(name[++i]));
                } else {
                    quoted += name[i];
                }
        }
    }
    return quoted + "'";
}

}  // namespace app::cli
