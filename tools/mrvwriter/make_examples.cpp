// Writes the example documents of examples/ (run: make_examples DIR). They are small pixel-art
// pictures drawn in code, each showing something the converter handles: several pages of
// different sizes, a hidden layer, Shift-JIS names, a background colour, a page-fixed palette.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "mrvwriter/MrvWriter.h"

namespace mrvwriter {
namespace {

// Names in code page 932, as the editor stores them.
const std::string kChara = "\x83\x4C\x83\x83\x83\x89";  // キャラ
const std::string kBackground = "\x94\x77\x8C\x69";     // 背景
const std::string kShadow = "\x89\x65";                 // 影
const std::string kWalk1 =
    "\x95\xE0\x82\xAB"
    "1";  // 歩き1
const std::string kWalk2 =
    "\x95\xE0\x82\xAB"
    "2";                                          // 歩き2
const std::string kMountain = "\x8E\x52";         // 山
const std::string kSky = "\x8B\xF3";              // 空
const std::string kTree = "\x96\xD8";             // 木
const std::string kLineArt = "\x90\xFC\x89\xE6";  // 線画
const std::string kColour = "\x90\x46";           // 色

// A canvas of palette indices.
struct Canvas {
    int width;
    int height;
    Bytes pixels;

    Canvas(int w, int h, std::uint8_t fill = 0)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    void Set(int x, int y, std::uint8_t index) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[y * width + x] = index;
    }
    void Rect(int x0, int y0, int x1, int y1, std::uint8_t index) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Set(x, y, index);
    }
    void Disc(int cx, int cy, int r, std::uint8_t index) {
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Set(x, y, index);
    }
};

// 0 background (sky blue), 1 outline, 2 skin, 3 hair, 4 shirt, 5 trousers, 6 shadow,
// 7 grass, 8 trunk, 9 leaves, 10 rock, 11 snow, 12 sun.
std::vector<Color> SharedColours() {
    return {
        Color::Rgb(0x8C, 0xC8, 0xF0), Color::Rgb(0x20, 0x18, 0x28), Color::Rgb(0xF8, 0xC8, 0x98),
        Color::Rgb(0x60, 0x38, 0x20), Color::Rgb(0xD8, 0x40, 0x40), Color::Rgb(0x38, 0x48, 0x90),
        Color::Rgb(0x50, 0x60, 0x70), Color::Rgb(0x48, 0xA0, 0x48), Color::Rgb(0x70, 0x48, 0x28),
        Color::Rgb(0x28, 0x78, 0x38), Color::Rgb(0x80, 0x80, 0x88), Color::Rgb(0xF0, 0xF0, 0xF8),
        Color::Rgb(0xF8, 0xD8, 0x40)};
}

Canvas Character(int size, int step) {
    Canvas c(size, size);
    const int cx = size / 2;
    c.Disc(cx, size / 4 + 1, size / 6, 2);                                    // head
    c.Rect(cx - size / 6, size / 8, cx + size / 6 + 1, size / 5, 3);          // hair
    c.Rect(cx - size / 6, size / 2 - 2, cx + size / 6 + 1, size * 3 / 4, 4);  // shirt
    const int stride = step == 0 ? 2 : -2;
    c.Rect(cx - size / 6 + stride, size * 3 / 4, cx - 1 + stride, size - 2, 5);  // legs
    c.Rect(cx + 1 - stride, size * 3 / 4, cx + size / 6 + 1 - stride, size - 2, 5);
    for (int y = 0; y < size; ++y) {  // outline where a figure pixel meets the background
        for (int x = 0; x < size; ++x) {
            if (c.pixels[y * size + x] != 0) continue;
            const bool edge = (x > 0 && c.pixels[y * size + x - 1] > 1) ||
                              (x + 1 < size && c.pixels[y * size + x + 1] > 1) ||
                              (y > 0 && c.pixels[(y - 1) * size + x] > 1) ||
                              (y + 1 < size && c.pixels[(y + 1) * size + x] > 1);
            if (edge) c.Set(x, y, 1);
        }
    }
    return c;
}

Canvas Shadow(int size) {
    Canvas c(size, size);
    for (int x = size / 4; x < size * 3 / 4; ++x) c.Set(x, size - 2, 6);
    return c;
}

MrvPage Page(const std::string& name, int width, int height) {
    MrvPage page;
    page.name = name;
    page.width = static_cast<std::uint16_t>(width);
    page.height = static_cast<std::uint16_t>(height);
    return page;
}

MrvLayer Layer(const std::string& name, const Canvas& canvas, bool visible = true) {
    return MrvLayer{name, visible, canvas.pixels, {}};
}

// Two walking frames of 32x32 and a larger 48x48 portrait: pages of different sizes, a hidden
// shadow layer, Shift-JIS names, background index 0.
MrvDocument Sprites() {
    MrvDocument document;
    document.palettes.push_back({1, SharedColours(), {}});
    document.backColorPlain = 0;
    for (int step = 0; step < 2; ++step) {
        MrvPage page = Page(step == 0 ? kWalk1 : kWalk2, 32, 32);
        page.layers.push_back(Layer(kChara, Character(32, step)));
        page.layers.push_back(Layer(kShadow, Shadow(32), false));
        page.layers.push_back(Layer(kBackground, Canvas(32, 32, 0)));
        document.pages.push_back(page);
    }
    MrvPage portrait = Page("portrait", 48, 48);
    portrait.layers.push_back(Layer(kChara, Character(48, 0)));
    document.pages.push_back(portrait);
    return document;
}

// One landscape of three layers over a sky of the background colour.
MrvDocument Landscape() {
    MrvDocument document;
    document.palettes.push_back({1, SharedColours(), {}});
    document.backColorNested = MrvBackColor{0, Color::Rgb(0x8C, 0xC8, 0xF0)};
    constexpr int w = 64, h = 40;
    Canvas sky(w, h, 0);
    sky.Disc(52, 8, 4, 12);
    Canvas mountains(w, h);
    for (int x = 0; x < w; ++x) {
        const int peak = x < 32 ? 12 + std::abs(x - 18) : 16 + std::abs(x - 46);
        for (int y = peak; y < h; ++y) mountains.Set(x, y, y < peak + 3 ? 11 : 10);
    }
    mountains.Rect(0, 32, w, h, 7);
    Canvas tree(w, h);
    tree.Rect(12, 26, 15, 34, 8);
    tree.Disc(13, 22, 6, 9);
    MrvPage page = Page("view", w, h);
    page.layers = {Layer(kTree, tree), Layer(kMountain, mountains), Layer(kSky, sky)};
    document.pages.push_back(page);
    return document;
}

// Pages that fix their own palettes: the converter shows a notice and colours everything with
// the first page's palette (id 2, a night palette), whatever the second page asks for.
MrvDocument FixedPalette() {
    MrvDocument document;
    std::vector<Color> night = SharedColours();
    night[0] = Color::Rgb(0x10, 0x18, 0x38);
    night[12] = Color::Rgb(0xF0, 0xF0, 0xC8);
    document.pageFixedPalette = true;
    document.palettes.push_back({1, SharedColours(), {}});
    document.palettes.push_back({2, night, {}});
    document.backColorPlain = 0;
    for (int n = 0; n < 2; ++n) {
        MrvPage page = Page(n == 0 ? "night" : "day", 24, 24);
        page.paletteId = n == 0 ? 2 : 1;
        page.paletteIndex = n == 0 ? 1 : 0;
        Canvas art = Character(24, n);
        Canvas colour(24, 24, 0);
        colour.Disc(18, 5, 3, 12);
        page.layers = {Layer(kLineArt, art), Layer(kColour, colour)};
        document.pages.push_back(page);
    }
    return document;
}

// The whole program: its exit status.
int Run(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_examples DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    try {
        MrvFile(Sprites()).WriteTo(dir + "/sprites.mrv");
        MrvFile(Landscape()).WriteTo(dir + "/landscape.mrv");
        MrvFile(FixedPalette()).WriteTo(dir + "/fixed-palette.mrv");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_examples: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace mrvwriter

int main(int argc, char** argv) {
    return mrvwriter::Run(argc, argv);
}
