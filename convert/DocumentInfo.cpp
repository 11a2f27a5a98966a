/*
 * Loads one document and writes its structure out as a single JSON string, built by appending
 * pieces in order. Text reaches the output through Json, which adds the quotes; names and paths
 * are first made readable by EscapedBytes or PathText, so their backslashes are escaped twice,
 * once per layer. Numbers, booleans and colours are formatted directly. Nothing here catches an
 * exception, so a failed load leaves the caller with no partial JSON.
 */
#include "convert/DocumentInfo.h"

#include <cstdio>

#include "base/CodePageDecoder.h"
#include "base/MemoryBudget.h"
#include "model/Data.h"

namespace convert {

namespace {

// `text` (UTF-8) as a JSON string.
std::string Json(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            // Six characters and the terminating zero fit, as `byte` is at most 0x7F here.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Bytes of any encoding, readable and reversible: printable ASCII as it is (but the
// backslash, doubled), every other byte as \xHH.
std::string EscapedBytes(const std::string& bytes) {
    // The doubled backslash is what makes this reversible: the byte 0x82 gives \x82, while those
    // four characters stored literally give \\x82.
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        }
    }
    return out;
}

// Checks lead bytes and the count of continuation bytes; empty text passes. 0xC0, 0xC1, 0xF5 and
// above, and a continuation byte in lead position get length 0.
bool IsUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80                   ? 1
                                   : lead >= 0xC2 && lead < 0xE0 ? 2
                                   : lead >= 0xE0 && lead < 0xF0 ? 3
                                   : lead >= 0xF0 && lead < 0xF5 ? 4
                                                                 : 0;
        // Length 0 must return here, or `i` would stop advancing. The second test keeps the inner
        // loop inside the text: E3 81 at the very end needs three bytes and has two.
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

// A path as "file" shows it: UTF-8 kept, the backslash doubled as in escaped bytes, so that
// "a\x80" typed as four characters never reads like the byte 0x80.
std::string PathText(const std::string& path) {
    // EscapedBytes doubles the backslash too, so both branches follow the same rule for it.
    if (!IsUtf8(path)) return EscapedBytes(path);
    std::string out;
    for (const char c : path) {
        // Comparing single bytes is enough: in a multi-byte UTF-8 character each byte is 0x80 or
        // above, so none can equal a backslash.
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::string Name(const std::string& bytes) {
    return "{\"bytes\":" + Json(EscapedBytes(bytes)) +
           ",\"text\":" + Json(base::CodePageDecoder().DecodeToUtf8(bytes)) + "}";
}

std::string Bool(bool value) {
    return value ? "true" : "false";
}

std::string Number(long long value) {
    return std::to_string(value);
}

// The quotes are part of the format, so the result goes into the JSON as it is: 255, 128, 0 gives
// "#ff8000".
std::string Color(const morva::ColorTriplet& color) {
    char text[16];
    std::snprintf(text, sizeof text, "\"#%02x%02x%02x\"", color.red, color.green, color.blue);
    return text;
}

}  // namespace

std::string DescribeDocument(const std::string& path) {
    // Only the load's own allocations count: nothing is converted.
    const base::MemoryBudget::Scope budget(base::MemoryBudget::Purpose::Read);
    // Declared after the budget scope and so destroyed before it: the document's memory is
    // released while the scope is still open.
    morva::Data data;
    data.Load(path);
    std::string json = "{\"file\":" + Json(PathText(path));
    json += ",\"settings\":{\"colorDepth\":" + Number(data.colorDepth) +
            ",\"colorCount\":" + Number(data.colorCount) +
            ",\"paletteIndex\":" + Number(data.paletteIndex) +
            ",\"pageFixedPalette\":" + Bool(data.pageFixedPalette) +
            ",\"pageIndex\":" + Number(data.pageIndex) +
            ",\"backColor\":{\"index\":" + Number(data.backColor.index) +
            ",\"color\":" + Color(data.backColor.color) + "}}";
    json += ",\"palettes\":[";
    for (std::size_t i = 0; i < data.palettes.size(); ++i) {
        const morva::Palette& palette = *data.palettes.at(i);
        // The comma goes before later elements, so an empty list stays []. The std::string is
        // needed because two character pointers cannot be added.
        json += std::string(i > 0 ? "," : "") + "{\"id\":" + Number(palette.id) +
                ",\"colors\":" + Number(static_cast<long long>(palette.colors.size())) + "}";
    }
    json += "],\"pages\":[";
    for (std::size_t i = 0; i < data.pages.size(); ++i) {
        const morva::Page& page = *data.pages.at(i);
        json += std::string(i > 0 ? "," : "") + "{\"id\":" + Number(page.id) +
                ",\"name\":" + Name(page.name) + ",\"width\":" + Number(page.width) +
                ",\"height\":" + Number(page.height) +
                ",\"colorDepth\":" + Number(page.colorDepth) +
                ",\"paletteId\":" + Number(page.paletteId) +
                ",\"paletteIndex\":" + Number(page.paletteIndex) + ",\"layers\":[";
        for (std::size_t k = 0; k < page.layers.size(); ++k) {
            const morva::Layer& layer = *page.layers.at(k);
            json += std::string(k > 0 ? "," : "") + "{\"id\":" + Number(layer.id) +
                    ",\"visible\":" + Bool(layer.visible) + ",\"name\":" + Name(layer.name) + "}";
        }
        // Closes the page's layer list and then the page itself.
        json += "]}";
    }
    return json + "]}";
}

}  // namespace convert
