/*
 * Builds an Adobe swatch file in memory as one growing byte vector. AcoBytes checks the count
 * first, then walks the same swatches twice: the first section holds bare colours, the second
 * repeats each colour followed by its name. Every number goes out through PutU16, which settles
 * the byte order in one place, and names pass through Utf16 on the way.
 */
#include "swatch/AcoWriter.h"

#include <string>

#include "swatch/SwatchFormatError.h"

namespace swatch {

namespace {

constexpr std::uint16_t kRgbSpace = 0;

// High byte first: 0x0102 is stored as 01 02.
void PutU16(std::vector<unsigned char>& out, std::uint16_t value) {
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value & 0xFF));
}

void PutU32(std::vector<unsigned char>& out, std::uint32_t value) {
    PutU16(out, static_cast<std::uint16_t>(value >> 16));
    PutU16(out, static_cast<std::uint16_t>(value & 0xFFFF));
}

// The colour space and four 16-bit components: RGB scaled from 0-255 to 0-65535 (x 257, so
// that 255 is full), the fourth unused.
void PutColour(std::vector<unsigned char>& out, const Swatch& swatch) {
    PutU16(out, kRgbSpace);
    for (const std::uint8_t component : {swatch.red, swatch.green, swatch.blue}) {
        PutU16(out, static_cast<std::uint16_t>(component * 257));
    }
    PutU16(out, 0);
}

// UTF-8 to UTF-16 code units; a malformed byte becomes U+FFFD.
std::u16string Utf16(const std::string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int trail = lead < 0x80    ? 0
                          : lead >= 0xF0 ? 3
                          : lead >= 0xE0 ? 2
                          : lead >= 0xC0 ? 1
                                         : -1;
        // Keeps the lead byte's payload bits: for C3 A9 (é), 0xC3 leaves 3, and the loop below
        // makes (3 << 6) | 0x29 = 0xE9.
        char32_t code = trail == 0   ? lead
                        : trail == 1 ? lead & 0x1F
                        : trail == 2 ? lead & 0x0F
                                     : lead & 0x07;
        // The sign test comes first because trail is -1 for a stray continuation byte, which must
        // not reach the unsigned cast. Leads from 0xF8 up were given three trailing bytes above
        // and are refused here.
        bool valid = trail >= 0 && lead < 0xF8 && i + static_cast<std::size_t>(trail) < text.size();
        for (int k = 1; valid && k <= trail; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (!valid || code > 0x10FFFF) {
            out.push_back(u'\uFFFD');
            // Steps over one byte only, so a good character right after a broken lead is still
            // read.
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(trail) + 1;
        // Above 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, which gives 0xD83D and
        // 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

}  // namespace

std::vector<unsigned char> AcoBytes(const std::vector<Swatch>& swatches) {
    if (swatches.size() > kAcoMaxSwatches) {
        throw SwatchFormatError("swatches " + std::to_string(swatches.size()) + " > " +
                                std::to_string(kAcoMaxSwatches));
    }
    // The check above keeps this cast from truncating.
    const auto count = static_cast<std::uint16_t>(swatches.size());
    std::vector<unsigned char> out;
    PutU16(out, 1);
    PutU16(out, count);
    for (const Swatch& swatch : swatches) PutColour(out, swatch);
    PutU16(out, 2);
    PutU16(out, count);
    for (const Swatch& swatch : swatches) {
        PutColour(out, swatch);
        const std::u16string name = Utf16(swatch.name);
        // The length counts the closing zero.
        PutU32(out, static_cast<std::uint32_t>(name.size() + 1));
        for (const char16_t unit : name) PutU16(out, unit);
        PutU16(out, 0);
    }
    return out;
}

}  // namespace swatch
