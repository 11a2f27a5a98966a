/*
 * Checks the in-memory layer model in two steps: AddLayer, which sizes a zeroed pixel buffer from
 * a rectangle and appends the layer to the document, and BuildChannels, which splits the
 * interleaved pixels into the four planes that go into a file. Pixels are filled in between the
 * two calls, since the planes are copies and follow a later edit only after a rebuild. Rectangles
 * that are inverted or too large, and buffers that do not match their rectangle, have to end in an
 * exception.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "PSDTestSupport.h"
#include "base/SystemError.h"
#include "oracle/CPSDDocument.h"
#include "psd/PSDFormatError.h"

using psdtest::Bytes;

namespace {

// The channel ids in stored order; the tests expect red, green, blue, then alpha (-1).
std::vector<int> Ids(const CPSDLayer& layer) {
    std::vector<int> ids;
    for (const auto& channel : layer.channels) ids.push_back(channel->id);
    return ids;
}

// The buffer takes 4 bytes per pixel whatever the kind: z is an OpenFolder, yet its 1 x 2
// rectangle gives it 8 bytes. Channels stay empty until BuildChannels runs.
TEST(PSDDocumentAddLayer, AppendsAboveEarlierLayersWithZeroedPixels) {
    CPSDDocument document;
    auto x = document.AddLayer({0, 0, 3, 2}, PSDLayerKind::Normal, 0, "X");
    auto y = document.AddLayer({0, 0, 0, 0}, PSDLayerKind::SectionDivider, 1, "Y");
    // The explicit length keeps the zero byte inside the name; a plain literal would end there.
    auto z = document.AddLayer({5, 7, 6, 9}, PSDLayerKind::OpenFolder, 1, std::string("Z\0z", 3));

    ASSERT_EQ(document.layers.size(), 3u);
    EXPECT_EQ(document.layers[0], x);
    EXPECT_EQ(document.layers[1], y);
    EXPECT_EQ(document.layers[2], z);
    EXPECT_EQ(x->pixels, Bytes(3 * 2 * 4, 0));
    EXPECT_TRUE(y->pixels.empty());
    EXPECT_EQ(z->pixels.size(), 1u * 2 * 4);
    EXPECT_EQ(x->visible, 0);
    EXPECT_EQ(y->kind, PSDLayerKind::SectionDivider);
    EXPECT_EQ(z->rect.left, 5);
    EXPECT_EQ(z->rect.bottom, 9);
    EXPECT_EQ(z->name, std::string("Z\0z", 3));
    EXPECT_TRUE(x->channels.empty());
}

struct RefusedRect {
    const char* what;
    PSDRect rect;
};

class PSDDocumentAddLayerRefuses : public ::testing::TestWithParam<RefusedRect> {};

// A refused rectangle may leave no half-added layer behind, so the list must still hold just the
// earlier one.
TEST_P(PSDDocumentAddLayerRefuses, WithFormatErrorAndNoNewLayer) {
    CPSDDocument document;
    document.AddLayer({0, 0, 1, 1}, PSDLayerKind::Normal, 1, "kept");
    EXPECT_THROW(document.AddLayer(GetParam().rect, PSDLayerKind::Normal, 1, "no"), PSDFormatError);
    ASSERT_EQ(document.layers.size(), 1u);
    EXPECT_EQ(document.layers[0]->name, "kept");
}

// The sizes need more than 32 bits. In inverted_extremes, INT32_MIN - INT32_MAX wraps to 1 in 32
// bits, so the rectangle would pass as a single pixel.
INSTANTIATE_TEST_SUITE_P(
    Rects, PSDDocumentAddLayerRefuses,
    ::testing::Values(RefusedRect{"right_left_of_left", {5, 0, 4, 1}},
                      RefusedRect{"bottom_above_top", {0, 5, 1, 4}},
                      // 32768 * 16384 * 4 is exactly 2^31
                      RefusedRect{"buffer_of_2_31_bytes", {0, 0, 32768, 16384}},
                      RefusedRect{"buffer_far_beyond", {0, 0, 1 << 30, 1 << 30}},
                      // each side is 2^32 - 1: the product must not wrap into a small size
                      RefusedRect{"widest_sides", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}},
                      RefusedRect{"inverted_extremes", {INT32_MAX, 0, INT32_MIN, 1}}),
    [](const auto& info) { return std::string(info.param.what); });

// A marker has no pixels, but its channels may not be left out: each is still the two-byte
// compression mark, 0 for raw.
TEST(PSDLayerBuildChannels, MarkerLayerGetsFourEmptyRawRecords) {
    CPSDDocument document;
    auto marker = document.AddLayer({0, 0, 0, 0}, PSDLayerKind::OpenFolder, 1, "G");
    marker->BuildChannels();
    EXPECT_EQ(Ids(*marker), (std::vector<int>{0, 1, 2, -1}));
    for (const auto& channel : marker->channels) {
        EXPECT_EQ(channel->data, (Bytes{0, 0}));
    }
}

// Pixels are stored blue, green, red, alpha, so channel 0 (red) takes byte 2, 0x30, and channel 2
// (blue) takes byte 0, 0x10.
TEST(PSDLayerBuildChannels, OnePixelSplitsIntoRedGreenBlueAlpha) {
    CPSDDocument document;
    auto layer = document.AddLayer({0, 0, 1, 1}, PSDLayerKind::Normal, 1, "p");
    layer->pixels = {0x10, 0x20, 0x30, 0x40};
    layer->BuildChannels();
    ASSERT_EQ(Ids(*layer), (std::vector<int>{0, 1, 2, -1}));
    EXPECT_EQ(layer->channels[0]->data, (Bytes{0, 0, 0x30}));
    EXPECT_EQ(layer->channels[1]->data, (Bytes{0, 0, 0x20}));
    EXPECT_EQ(layer->channels[2]->data, (Bytes{0, 0, 0x10}));
    EXPECT_EQ(layer->channels[3]->data, (Bytes{0, 0, 0x40}));
}

TEST(PSDLayerBuildChannels, PlanesRunInRowOrderAndRebuildingReplaces) {
    CPSDDocument document;
    // Offset rectangle: planes are counted from the layer's own corner.
    auto layer = document.AddLayer({10, 20, 12, 22}, PSDLayerKind::Normal, 1, "q");
    // top-left, top-right, bottom-left, bottom-right: blue 1..4, green 11..14, ...
    layer->pixels = {1, 11, 21, 31, 2, 12, 22, 32, 3, 13, 23, 33, 4, 14, 24, 34};
    layer->BuildChannels();
    // The second call has to replace the channels; appending would leave eight of them.
    layer->BuildChannels();
    ASSERT_EQ(layer->channels.size(), 4u);
    EXPECT_EQ(layer->channels[0]->data, (Bytes{0, 0, 21, 22, 23, 24}));
    EXPECT_EQ(layer->channels[1]->data, (Bytes{0, 0, 11, 12, 13, 14}));
    EXPECT_EQ(layer->channels[2]->data, (Bytes{0, 0, 1, 2, 3, 4}));
    EXPECT_EQ(layer->channels[3]->data, (Bytes{0, 0, 31, 32, 33, 34}));

    // A rebuild follows the pixels as they are now.
    layer->pixels[3] = 99;
    // Byte 3 is the alpha of the top-left pixel, so in the alpha plane only the first value after
    // the compression mark changes.
    layer->BuildChannels();
    ASSERT_EQ(layer->channels.size(), 4u);
    EXPECT_EQ(layer->channels[3]->data, (Bytes{0, 0, 99, 32, 33, 34}));
}

TEST(PSDLayerBuildChannels, UnfilledLayerIsTransparentBlack) {
    CPSDDocument document;
    auto layer = document.AddLayer({0, 0, 3, 2}, PSDLayerKind::Normal, 1, "");
    layer->BuildChannels();
    ASSERT_EQ(layer->channels.size(), 4u);
    for (const auto& channel : layer->channels) {
        EXPECT_EQ(channel->data, Bytes(2 + 6, 0));
    }
}

// The layers are made without AddLayer, which would size the buffer to fit and refuse the inverted
// rectangle itself. Here 2 x 2 pixels need 16 bytes and only 12 are there.
TEST(PSDLayerBuildChannels, RefusesPixelsThatDoNotMatchTheRectangle) {
    CPSDLayer shrunk;
    shrunk.rect = {0, 0, 2, 2};
    shrunk.pixels.assign(12, 7);  // one pixel short: reading on would leave the buffer
    EXPECT_THROW(shrunk.BuildChannels(), base::Error);

    CPSDLayer inverted;
    inverted.rect = {3, 0, 1, 1};
    EXPECT_THROW(inverted.BuildChannels(), PSDFormatError);
}

}  // namespace
