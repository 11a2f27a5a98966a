/*
 * Builds a table of broken and extreme .mrv inputs, each paired with the outcome expected of it. A
 * case starts from a whole document (OnePage, altered by With), from a raw chunk list that usually
 * opens with Prefix, or from a file whose header is changed or whose bytes are cut. Chunk lists
 * serve the cases where the order or the declared size of a chunk is itself what is wrong. File
 * turns each of these into bytes, and Case wraps the building in a function. The cases share no
 * changing state, so they can run in any order.
 */
#include "fuzz/CrashCases.h"

#include <cmath>
#include <functional>

#include "convert/Messages.h"
#include "mrvwriter/MrvWriter.h"

namespace mrvfuzz {

namespace {

using mrvwriter::ByteWriter;
using mrvwriter::ChunkList;
using mrvwriter::Color;
using mrvwriter::MrvDocument;
using mrvwriter::MrvFile;
using mrvwriter::MrvLayer;
using mrvwriter::MrvPage;
using R = morva::Data::ReadResults;
namespace doc = mrvwriter::chunks::doc;
namespace page = mrvwriter::chunks::page;
namespace layer = mrvwriter::chunks::layer;
namespace palette = mrvwriter::chunks::palette;

constexpr const char* kConverted = "";
// The messages are the conversion's own constants, so rewording one there needs no change in the
// table.
constexpr const char* kLoadFailed = convert::kLoadFailed;
constexpr const char* kFullColor = convert::kFullColor;
constexpr const char* kUnexpected = convert::kUnexpected;

// Takes the document by value: `change` edits a copy, and the `small` document that many cases
// start from stays as it was.
MrvDocument With(MrvDocument document, const std::function<void(MrvDocument&)>& change) {
    change(document);
    return document;
}

// A valid file's chunks before its pages: depth 8 and one palette of two entries.
ChunkList Prefix(std::uint8_t depth = 8, std::uint16_t colorCount = 2) {
    // The palette chunk stays the same whatever the arguments: Prefix(8, 0) declares no colours
    // yet still carries one, and Prefix(24) states full colour beside it. The depth has to come
    // before any page; page_before_color_depth appends this list after its page and expects the
    // load to fail.
    return ChunkList()
        .U8(doc::kColorDepth, depth)
        .U16(doc::kColorCount, colorCount)
        .List(doc::kPalette, ChunkList().Chunk(palette::kColors, ByteWriter().Fill(6, 9)));
}

// A page list of width x height with one empty layer.
ChunkList SizedPage(std::uint16_t width, std::uint16_t height) {
    // Width and height go before the layer, whose store is sized from them. layer_before_page_size
    // turns the order round and expects Failed.
    return ChunkList()
        .U16(page::kWidth, width)
        .U16(page::kHeight, height)
        .List(page::kLayer, ChunkList());
}

// A 1 x 1 page with `count` layer chunks of six bytes each.
ChunkList EmptyLayers(int count) {
    // Many layers cost little file: 100000 chunks of six bytes are 600,000 bytes, while each one
    // still becomes a layer to load and convert.
    ChunkList list = ChunkList().U16(page::kWidth, 1).U16(page::kHeight, 1);
    for (int i = 0; i < count; ++i) list.List(page::kLayer, ChunkList());
    return list;
}

// A 1 x 1 page whose name chunk, its last, declares `size` bytes over a body of `body`.
ChunkList NamedPage(std::uint32_t size, const mrvwriter::Bytes& body) {
    // The name has to come last, because its declared size differs from the body and the reader
    // would take following chunks for name bytes. Over the body "ab", 0x7FFFFFFF runs out of data
    // (ReadError), and 0x80000000, negative as a signed 32-bit number, gives Failed. 0xFFFFFFFF is
    // no length: a 16-bit one follows, here 3 for "xyz", and the file converts.
    return SizedPage(1, 1).ChunkWithSize(page::kName, size, body);
}

mrvwriter::Bytes File(const MrvDocument& document) {
    return MrvFile(document).ToBytes();
}
mrvwriter::Bytes File(const ChunkList& payload) {
    return MrvFile(payload).ToBytes();
}
// Takes a file already put together, such as the one Header returns, so that its changed header
// field reaches the bytes.
mrvwriter::Bytes File(MrvFile file) {
    return file.ToBytes();
}
mrvwriter::Bytes Head(mrvwriter::Bytes bytes, std::size_t size) {
    // Cuts only while `size` is below the length; a larger one would pad the file with zero bytes
    // instead.
    bytes.resize(size);
    return bytes;
}
MrvFile Header(const MrvDocument& document, std::uint32_t payloadSize) {
    MrvFile file(document);
    // Replaces the declared size after the document is in place, so the payload itself stays
    // intact. payload_size_4gib declares 0xFFFFFFFF, one byte less than 4 GiB, over a document of
    // 2 x 2 pixels.
    file.payloadSize = payloadSize;
    return file;
}

// The side of a square page whose pixel store just fits the budget, so that the output's
// band buffer (a megabyte of rows) does not.
std::uint16_t SideFillingTheBudget() {
    constexpr std::uint64_t kRoomLeft = std::uint64_t{512} << 10;
    // At one byte a pixel, the cast drops the fraction and so keeps side * side within the budget
    // less 512 KiB. With a budget of 64 MiB, for example, the root of 66,584,576 is just under
    // 8160 and the side is 8159. The budget must exceed kRoomLeft, or the unsigned subtraction
    // wraps. The side must also stay at 30000 or less, or output_past_the_budget would meet the
    // format's side limit and no longer test the band buffer.
    return static_cast<std::uint16_t>(std::sqrt(static_cast<double>(kBudgetBytes - kRoomLeft)));
}

// Takes `transparent` last, unlike the order of CrashCase's fields, so that the many cases without
// transparency can leave it out.
CrashCase Case(const char* name, std::function<mrvwriter::Bytes()> file, R load,
               const char* message, bool transparent = false) {
    return CrashCase{name, std::move(file), transparent, load, message};
}

}  // namespace

MrvDocument OnePage(std::uint16_t width, std::uint16_t height, int layers) {
    MrvDocument document;
    // Two entries make 2 the first index outside the palette; index_beyond_palette stores 2, 3,
    // 200 and 255 to go past it.
    document.palettes.push_back({0, {Color::Rgb(1, 2, 3), Color::Rgb(4, 5, 6)}, {}});
    // Index 1 is the background while absent pixels count as 0, so an unchanged page shows no
    // background pixel.
    document.backColorPlain = 1;
    MrvPage page;
    page.name = "page";
    page.width = width;
    page.height = height;
    // The layers carry no pixels, so the file stays small however large the page: 65535 x 65535
    // asks for 4,294,836,225 pixels a layer. With `layers` at 0 the same page is expected to load
    // and to fail only later. The count must not be negative, since the cast would turn it into a
    // huge one.
    page.layers.assign(static_cast<std::size_t>(layers), MrvLayer{"layer", true, {}, {}});
    document.pages.push_back(page);
    return document;
}

// The load result and the message are checked apart because neither gives the other. Success with
// a message means that the file was read and the conversion failed afterwards; no_palette even
// pairs Success with kLoadFailed. When a chunk is repeated, the later value can decide:
// page_width_read_again gives 60752 and then 2, and converts although the first width is past the
// format's limit.
std::vector<CrashCase> CrashCases() {
    // The cases outlive this function, so their lambdas capture by value; a reference to this
    // local would dangle once the table is returned. Its page has 2 x 2 pixels, which is why the
    // cases that set pixels give four values.
    const MrvDocument small = OnePage(2, 2);
    // Worked out once and copied into the one case that needs it, which therefore follows
    // kBudgetBytes when that changes.
    const std::uint16_t side = SideFillingTheBudget();
    // One case a line: name, file, load result, message (empty: converted), transparency.
    // The files are built when a case runs.
    // clang-format off
    return {
        // Pages the pixel store cannot take.
        Case("zero_width", [=] { return File(OnePage(0, 1)); }, R::Failed, kLoadFailed),
        Case("layer_before_page_size", [=] { return File(Prefix().List(doc::kPage, ChunkList().List(page::kLayer, ChunkList()).U16(page::kWidth, 1).U16(page::kHeight, 1))); }, R::Failed, kLoadFailed),
        Case("page_before_color_depth", [=] { return File(ChunkList().List(doc::kPage, SizedPage(1, 1)).Append(Prefix())); }, R::Failed, kLoadFailed),
        Case("page_65535_square", [=] { return File(OnePage(65535, 65535)); }, R::Failed, kLoadFailed),
        Case("page_65535_square_without_layers", [=] { return File(OnePage(65535, 65535, 0)); }, R::Success, kUnexpected),
        // Framing that lies.
        Case("chunk_runs_past_list", [=] { return File(Prefix().List(doc::kPage, ChunkList().U16(page::kWidth, 2).U16(page::kHeight, 2).List(page::kLayer, ChunkList().ChunkWithSize(layer::kPixels, 24, {1, 1, 1, 1})))); }, R::Success, kConverted),
        Case("page_runs_past_payload", [=] { return File(Prefix().ChunkWithSize(doc::kPage, 1000, SizedPage(1, 1).bytes())); }, R::ReadError, kLoadFailed),
        Case("name_size_2gib", [=] { return File(Prefix().List(doc::kPage, NamedPage(0x7FFFFFFF, {'a', 'b'}))); }, R::ReadError, kLoadFailed),
        Case("name_size_negative", [=] { return File(Prefix().List(doc::kPage, NamedPage(0x80000000, {'a', 'b'}))); }, R::Failed, kLoadFailed),
        Case("name_with_16_bit_length", [=] { return File(Prefix().List(doc::kPage, NamedPage(0xFFFFFFFF, ByteWriter().U16(3).Text("xyz").bytes()))); }, R::Success, kConverted),
        Case("header_cut_short", [=] { return Head(File(small), 11); }, R::ReadError, kLoadFailed),
        // Palettes and the pixels looked up in them.
        Case("index_beyond_palette", [=] { return File(With(small, [](MrvDocument& d) { d.pages[0].layers[0].pixels = {2, 3, 200, 255}; })); }, R::Success, kConverted),
        Case("background_index_beyond_palette", [=] { return File(With(small, [](MrvDocument& d) { d.backColorPlain = 255; d.pages[0].layers[0].pixels = {255, 1, 0, 255}; })); }, R::Success, kConverted, true),
        Case("color_count_0", [=] { return File(Prefix(8, 0)); }, R::Failed, kLoadFailed),
        Case("palette_index_outside_list", [=] { return File(With(small, [](MrvDocument& d) { d.paletteIndex = -1; })); }, R::Success, kLoadFailed),
        Case("no_palette", [=] { return File(With(small, [](MrvDocument& d) { d.palettes.clear(); })); }, R::Success, kLoadFailed),
        Case("page_fixed_palette_without_pages", [=] { return File(With(small, [](MrvDocument& d) { d.pageFixedPalette = true; d.pages.clear(); })); }, R::Success, kUnexpected),
        Case("page_fixed_palette_id_nowhere", [=] { return File(With(small, [](MrvDocument& d) { d.pageFixedPalette = true; d.pages[0].paletteId = 99; d.pages[0].paletteIndex = 7; })); }, R::Success, kConverted),
        // Stores that do not match their page.
        Case("layer_store_smaller_than_page", [=] { return File(With(small, [](MrvDocument& d) { d.pages[0].extra.U16(page::kWidth, 300).U16(page::kHeight, 200); })); }, R::Success, kConverted, true),
        Case("full_colour", [=] { return File(With(small, [](MrvDocument& d) { d.colorDepth = 24; })); }, R::Success, kFullColor),
        Case("full_colour_page_in_8_bit_document", [=] { return File(Prefix(24).List(doc::kPage, SizedPage(1, 1)).U8(doc::kColorDepth, 8)); }, R::Success, kFullColor),
        // More than the memory budget or the output format can hold.
        Case("payload_size_4gib", [=] { return File(Header(small, 0xFFFFFFFF)); }, R::DecompressionFailed, kLoadFailed),
        Case("ten_thousand_layer_chunks", [=] { return File(OnePage(65535, 32767, 10000)); }, R::Success, kUnexpected),
        Case("layers_past_the_budget", [=] { return File(OnePage(1024, 1024, 100)); }, R::Failed, kLoadFailed),
        Case("output_past_the_budget", [=] { return File(OnePage(side, side)); }, R::Success, kUnexpected),
        Case("hundred_thousand_layer_chunks", [=] { return File(Prefix().List(doc::kPage, EmptyLayers(100000))); }, R::Success, kUnexpected),
        Case("ten_thousand_small_layers", [=] { return File(OnePage(1, 1, 10000)); }, R::Success, kConverted),
        Case("layer_count_past_the_format", [=] { return File(OnePage(1, 1, 32766)); }, R::Success, kUnexpected),
        Case("side_past_the_format", [=] { return File(OnePage(30001, 1, 0)); }, R::Success, kUnexpected),
        // The output's limits come after the load and the depth: what fails there says so.
        Case("wide_page_then_payload_ends", [=] { return File(Prefix().ChunkWithSize(doc::kPage, 1000, SizedPage(40000, 1).bytes())); }, R::ReadError, kLoadFailed),
        Case("wide_page_then_color_count_0", [=] { return File(Prefix().List(doc::kPage, SizedPage(40000, 1)).U16(doc::kColorCount, 0).List(doc::kPalette, ChunkList())); }, R::Failed, kLoadFailed),
        Case("wide_page_full_colour", [=] { return File(With(OnePage(40000, 1), [](MrvDocument& d) { d.colorDepth = 24; })); }, R::Success, kFullColor),
        Case("wide_full_colour_page_in_8_bit_document", [=] { return File(Prefix(24).List(doc::kPage, SizedPage(40000, 1)).U8(doc::kColorDepth, 8)); }, R::Success, kFullColor),
        Case("full_colour_page_past_the_layer_count", [=] { return File(Prefix().List(doc::kPage, EmptyLayers(32766)).U8(doc::kColorDepth, 24).List(doc::kPage, SizedPage(1, 1)).U8(doc::kColorDepth, 8)); }, R::Success, kFullColor),
        Case("page_width_read_again", [=] { return File(Prefix().List(doc::kPage, ChunkList().U16(page::kWidth, 60752).U16(page::kHeight, 1).List(page::kLayer, ChunkList()).U16(page::kWidth, 2))); }, R::Success, kConverted),
        // No pixels: the format wants at least one a side.
        Case("no_pages", [=] { return File(With(small, [](MrvDocument& d) { d.pages.clear(); })); }, R::Success, kUnexpected),
        Case("only_pages_of_height_0", [=] { return File(OnePage(5, 0, 0)); }, R::Success, kUnexpected),
    };
    // clang-format on
}

}  // namespace mrvfuzz
