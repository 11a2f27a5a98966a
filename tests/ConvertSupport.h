#pragma once

// Hosts for the conversion in tests: a message sink that records, a small document with two
// pages that shows order, names and colours, and one of many layers.

#include <string>
#include <vector>

#include "convert/IMessageSink.h"
#include "mrvwriter/MrvWriter.h"

namespace converttest {

struct Message {
    std::string text;
    convert::IMessageSink::Kind kind;
    std::string path;

    bool operator==(const Message& other) const {
        return text == other.text && kind == other.kind && path == other.path;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Message& message) {
    return out << (message.kind == convert::IMessageSink::Kind::Error ? "error " : "info ")
               << message.path << ": " << message.text;
}

class RecordingSink : public convert::IMessageSink {
public:
    void ShowMessage(const std::string& text, Kind kind, const std::string& path,
                     const std::string& detail) override {
        messages.push_back({text, kind, path});
        details.push_back(detail);
    }
    std::vector<Message> messages;
    std::vector<std::string> details;  // beside each message
};

// Two pages in source order: "A" (3x2) with layers "A1" (top) and hidden "A2", and "B" (2x3)
// with "B1". Palette id 7 at index 0: 0 black, 1 = blue 0x10 green 0x20 red 0x30, 2 white.
// The background index is 1.
inline mrvwriter::MrvDocument TwoPageDocument() {
    using mrvwriter::Color;
    mrvwriter::MrvDocument document;
    document.palettes.push_back(
        {7, {Color::Rgb(0, 0, 0), Color{0x10, 0x20, 0x30}, Color::Rgb(255, 255, 255)}, {}});
    document.backColorPlain = 1;
    mrvwriter::MrvPage a;
    a.name = "A";
    a.width = 3;
    a.height = 2;
    a.layers.push_back({"A1", true, {0, 1, 2, 2, 1, 0}, {}});
    a.layers.push_back({"A2", false, {1, 1, 1, 1, 1, 1}, {}});
    mrvwriter::MrvPage b;
    b.name = "B";
    b.width = 2;
    b.height = 3;
    b.layers.push_back({"B1", true, {2, 0, 0, 2, 1, 1}, {}});
    document.pages = {a, b};
    return document;
}

// TwoPageDocument's palette over three pages of different sizes, seven layers each (the third
// hidden), each layer's pixels a pattern of its own with runs and single pixels: 4.8 MiB of
// raw channel data, enough for the conversion to make layers ahead of the writer.
inline mrvwriter::MrvDocument ManyLayerDocument() {
    mrvwriter::MrvDocument document = TwoPageDocument();
    document.pages.clear();
    for (int page = 0; page < 3; ++page) {
        mrvwriter::MrvPage sheet;
        sheet.name = "P" + std::to_string(page);
        sheet.width = static_cast<std::uint16_t>(256 - page * 16);
        sheet.height = static_cast<std::uint16_t>(240 + page * 8);
        for (int layer = 0; layer < 7; ++layer) {
            std::vector<unsigned char> pixels(std::size_t{sheet.width} * sheet.height);
            for (std::size_t i = 0; i < pixels.size(); ++i) {
                pixels[i] = static_cast<unsigned char>((i / (layer + 1) + page + i % 5) % 3);
            }
            sheet.layers.push_back({"L" + std::to_string(layer), layer != 2, pixels, {}});
        }
        document.pages.push_back(sheet);
    }
    return document;
}

}  // namespace converttest
