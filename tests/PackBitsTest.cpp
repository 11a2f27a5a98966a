// PackBits rows and the channel encoder that lays them out with their byte-count tables.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "LevelCap.h"
#include "PSDTestSupport.h"
#include "base/Error.h"
#include "psd/IndexRowPacks.h"
#include "psd/MemorySink.h"
#include "psd/PSDChannelEncoder.h"
#include "psd/PackBits.h"

using psdtest::Bytes;
using psdtest::FromHex;
using psdtest::Hex;
using testlevels::kLevels;
using testlevels::LevelCap;

namespace {

// The decoder of the format, written from its description: the test's independent reading.
Bytes Unpack(const Bytes& packed) {
    Bytes out;
    for (std::size_t at = 0; at < packed.size();) {
        const auto header = static_cast<std::int8_t>(packed[at++]);
        if (header >= 0) {
            out.insert(out.end(), packed.begin() + at, packed.begin() + at + header + 1);
            at += header + 1;
        } else if (header != -128) {
            out.insert(out.end(), static_cast<std::size_t>(1 - header), packed.at(at++));
        }
    }
    return out;
}

Bytes Pack(const Bytes& row) {
    Bytes out(psd::PackBitsBound(row.size()));
    out.resize(psd::PackBitsEncode(row.data(), row.size(), out.data()));
    return out;
}

Bytes Repeat(std::size_t count, unsigned char value) {
    return Bytes(count, value);
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct PackCase {
    const char* what;
    Bytes row;
    std::string packed;
};

class PackBitsRows : public ::testing::TestWithParam<PackCase> {};

TEST_P(PackBitsRows, EncodeAsLaidOut) {
    const PackCase& c = GetParam();
    for (const base::VectorLevel level : kLevels) {
        const LevelCap cap(level);
        EXPECT_EQ(Hex(Pack(c.row)), c.packed) << c.what << " at level " << int(level);
        EXPECT_EQ(Unpack(Pack(c.row)), c.row) << c.what << " at level " << int(level);
    }
}

Bytes Counting(std::size_t count) {
    Bytes out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<unsigned char>(i));
    return out;
}

std::string HexCounting(std::size_t from, std::size_t count) {
    Bytes b;
    for (std::size_t i = from; i < from + count; ++i) b.push_back(static_cast<unsigned char>(i));
    return Hex(b);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackBitsRows,
    ::testing::Values(
        PackCase{"empty row", {}, ""}, PackCase{"one pixel", {0x42}, "0042"},
        PackCase{"two equal bytes are a run", {7, 7}, "ff07"},
        PackCase{"a run", Repeat(5, 0xAB), "fcab"}, PackCase{"a literal", {1, 2, 3}, "02010203"},
        PackCase{"a pair inside a literal stays literal", {1, 2, 2, 3}, "0301020203"},
        PackCase{"literal then run then literal", {1, 2, 9, 9, 9, 9, 3}, "010102fd090003"},
        PackCase{"a run of 128", Repeat(128, 0), "8100"},
        PackCase{"a run of 129 is two packets", Repeat(129, 0x11),
                 "8111"
                 "0011"},
        PackCase{"a run of 300", Repeat(300, 0x22),
                 "8122"
                 "8122"
                 "d522"},
        PackCase{"a literal of 129 does not compress", Counting(129),
                 "7f" + HexCounting(0, 128) + "00" + "80"},
        PackCase{"run, literal of one, run", Join({Repeat(3, 1), {2}, Repeat(3, 1)}),
                 "fe01"
                 "0002"
                 "fe01"},
        PackCase{"a run of 130 ends in a pair that repeats", Repeat(130, 3),
                 "8103"
                 "ff03"},
        PackCase{"a run's leftover byte opens the literal that follows",
                 Join({Repeat(129, 5), {6, 6, 7}}),
                 "8105"
                 "0305060607"},
        PackCase{"a pair right after a run repeats", Join({Repeat(4, 1), {2, 2}, {3}}),
                 "fd01"
                 "ff02"
                 "0003"},
        PackCase{"a pair after 128 literal bytes stays literal", Join({Counting(128), {200, 200}}),
                 "7f" + HexCounting(0, 128) + "01c8c8"},
        PackCase{"a run found past a word of literals", Join({Counting(13), Repeat(3, 0xEE), {1}}),
                 "0c" + HexCounting(0, 13) + "feee" + "0001"},
        PackCase{"a run at the row's end", Join({{1, 2}, Repeat(3, 9)}),
                 "010102"
                 "fe09"}),
    [](const ::testing::TestParamInfo<PackCase>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p) name += std::isalnum(*p) ? *p : '_';
        return name;
    });

TEST(PackBits, RandomRowsRoundTripWithinTheBound) {
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        const std::size_t size = random() % 700;
        const unsigned alphabet = 1 + random() % (round % 3 == 0 ? 256 : 3);
        const unsigned stickiness = random() % 10;  // long runs as pixel art has them
        Bytes row;
        unsigned char value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            if (random() % 10 >= stickiness)
                value = static_cast<unsigned char>(random() % alphabet);
            row.push_back(value);
        }
        const Bytes packed = Pack(row);
        ASSERT_LE(packed.size(), psd::PackBitsBound(size));
        ASSERT_EQ(Unpack(packed), row) << Hex(row);
    }
}

// Rows of every kind: dithered, pixel art, runs of about a packet's length, long runs, and
// their mixes, each of a length around a word or a packet.
Bytes RandomRow(std::mt19937& random) {
    static constexpr std::size_t kSizes[] = {0,   1,   2,   3,   7,   8,   9,   10,   17,
                                             127, 128, 129, 130, 255, 256, 257, 1000, 2048};
    const std::size_t size = random() % 4 ? kSizes[random() % std::size(kSizes)] : random() % 3000;
    Bytes row;
    while (row.size() < size) {
        const auto value = static_cast<std::uint8_t>(random() % (random() % 2 ? 3 : 256));
        std::size_t length = 1;
        switch (random() % 4) {
            case 0:
                break;  // dithered
            case 1:
                length = 1 + random() % 4;
                break;  // pairs and short runs
            case 2:
                length = 120 + random() % 20;
                break;  // about a packet
            default:
                length = 1 + random() % 600;  // pixel art's long runs
        }
        row.insert(row.end(), std::min(length, size - row.size()), value);
    }
    return row;
}

// Every level packs every row packet for packet alike, and within the bound: the tables above
// pin the packets, these rows reach the vector loops' tails and block edges.
TEST(PackBits, EveryLevelPacksRowsAlike) {
    std::mt19937 random(2718);
    for (int round = 0; round < 20000; ++round) {
        const Bytes row = RandomRow(random);
        Bytes portable;
        {
            const LevelCap cap(base::VectorLevel::Portable);
            portable = Pack(row);
        }
        const Bytes best = Pack(row);
        ASSERT_EQ(Hex(best), Hex(portable)) << Hex(row);
        ASSERT_LE(best.size(), psd::PackBitsBound(row.size()));
        ASSERT_EQ(Unpack(best), row) << Hex(row);
    }
}

// Rows packed once as indices and again through each table pack as the looked-up rows do,
// packet for packet: through tables that keep the runs (many outputs), that merge neighbours
// (few outputs) and constant ones, at every level, rows kept together in one store.
TEST(PackBits, IndexRowsPackAsTheirLookedUpRows) {
    std::mt19937 random(1618);
    for (const base::VectorLevel level : kLevels) {
        const LevelCap cap(level);
        psd::IndexRowPacks packs;
        for (int layer = 0; layer < 40; ++layer) {
            std::uint8_t tables[4][256];
            for (auto& table : tables) {
                const unsigned outputs = random() % 3 == 0 ? 1 : 1 + random() % 256;
                const unsigned spread = random() % 2 ? 1 : 7;  // injective when 256 and 1
                for (std::size_t i = 0; i < 256; ++i)
                    table[i] = static_cast<std::uint8_t>((i * spread) % 256 % outputs);
            }
            const std::uint8_t* const pointers[] = {tables[0], tables[1], tables[2], tables[3]};
            packs.Clear();
            std::vector<Bytes> rows;
            for (int r = 0; r < 50; ++r) {
                rows.push_back(RandomRow(random));
                packs.Add(rows.back().data(), rows.back().size(), pointers, 4);
            }
            for (std::size_t t = 0; t < 4; ++t) {
                for (std::size_t r = 0; r < rows.size(); ++r) {
                    const Bytes& row = rows[r];
                    Bytes mapped(row.size());
                    for (std::size_t i = 0; i < row.size(); ++i) mapped[i] = tables[t][row[i]];
                    Bytes packed(psd::PackBitsBound(row.size()));
                    Bytes room(row.size());
                    packed.resize(
                        packs.Pack(r, row.data(), row.size(), t, room.data(), packed.data()));
                    ASSERT_EQ(Hex(packed), Hex(Pack(mapped)))
                        << "level " << int(level) << " table " << t << " row " << Hex(row);
                }
            }
        }
    }
}

// Feeds `rows` (all planes, row after row) to an encoder in bands of `band` rows.
Bytes Encode(psd::PSDCompression compression, psd::PSDChannelEncoder::Layout layout,
             std::uint32_t width, std::uint32_t height, std::size_t channels, const Bytes& rows,
             std::size_t band, std::vector<std::uint64_t>* lengths = nullptr) {
    psd::MemorySink sink;
    psd::PSDChannelEncoder encoder(sink, compression, layout, width, height, channels);
    const std::size_t total = height * channels;
    for (std::size_t row = 0; row < total; row += band) {
        encoder.WriteRows(rows.data() + row * width, std::min(band, total - row));
    }
    const auto& written = encoder.Finish();
    if (lengths) *lengths = written;
    return sink.Bytes();
}

TEST(PSDChannelEncoder, LayerChannelsEachCarryCompressionAndTable) {
    // Two planes of 3 x 2: a run row and a literal row each.
    const Bytes rows = {5, 5, 5, 1, 2, 3, 0, 0, 0, 9, 8, 7};
    struct Case {
        psd::PSDCompression compression;
        const char* hex;
        std::vector<std::uint64_t> lengths;
    };
    const Case cases[] = {{psd::PSDCompression::Rle,
                           "0001"
                           "0002"
                           "0004"
                           "fe05"
                           "02010203"
                           "0001"
                           "0002"
                           "0004"
                           "fe00"
                           "02090807",
                           {12, 12}},
                          {psd::PSDCompression::Raw,
                           "0000"
                           "050505010203"
                           "0000"
                           "000000090807",
                           {8, 8}}};
    for (std::size_t band : {1, 2, 4}) {
        for (const Case& c : cases) {
            std::vector<std::uint64_t> lengths;
            EXPECT_EQ(Hex(Encode(c.compression, psd::PSDChannelEncoder::Layout::LayerChannels, 3, 2,
                                 2, rows, band, &lengths)),
                      c.hex)
                << band;
            EXPECT_EQ(lengths, c.lengths) << band;
        }
    }
}

TEST(PSDChannelEncoder, MergedImageSharesOneCodeAndOneTable) {
    const Bytes rows = {5, 5, 1, 2, 7, 7};  // three planes of 2 x 1
    std::vector<std::uint64_t> lengths;
    const Bytes rle = Encode(psd::PSDCompression::Rle, psd::PSDChannelEncoder::Layout::MergedImage,
                             2, 1, 3, rows, 2, &lengths);
    EXPECT_EQ(Hex(rle),
              "0001"
              "0002"
              "0003"
              "0002"
              "ff05"
              "010102"
              "ff07");
    EXPECT_EQ(lengths, (std::vector<std::uint64_t>{rle.size()}));
}

TEST(PSDChannelEncoder, ChannelsWithoutPixelsAreTheRawCodeAlone) {
    for (const auto compression : {psd::PSDCompression::Raw, psd::PSDCompression::Rle}) {
        std::vector<std::uint64_t> lengths;
        // A group marker: no rows at all.
        EXPECT_EQ(Hex(Encode(compression, psd::PSDChannelEncoder::Layout::LayerChannels, 0, 0, 4,
                             {}, 1, &lengths)),
                  "0000000000000000");
        EXPECT_EQ(lengths, (std::vector<std::uint64_t>{2, 2, 2, 2}));
        // Rows of no bytes.
        EXPECT_EQ(
            Hex(Encode(compression, psd::PSDChannelEncoder::Layout::LayerChannels, 0, 3, 2, {}, 2)),
            "00000000");
        EXPECT_EQ(
            Hex(Encode(compression, psd::PSDChannelEncoder::Layout::MergedImage, 0, 0, 3, {}, 1)),
            "0000");
    }
}

// Rows that do not pack: each grows, and a channel of them outgrows the encoder's buffer (its
// table then written ahead and patched).
TEST(PSDChannelEncoder, IncompressibleRowsGrowAndKeepTheirCounts) {
    struct Size {
        std::uint32_t width, height;
    };
    for (const Size size : {Size{30000, 1}, Size{4000, 200}}) {
        const std::uint32_t width = size.width, height = size.height;
        Bytes rows;
        for (std::uint32_t i = 0; i < width * height * 2; ++i)
            rows.push_back(static_cast<unsigned char>(i * 7 + i / 3));
        std::vector<std::uint64_t> lengths;
        const Bytes rle =
            Encode(psd::PSDCompression::Rle, psd::PSDChannelEncoder::Layout::LayerChannels, width,
                   height, 2, rows, 7, &lengths);
        std::size_t at = 0;
        for (std::size_t channel = 0; channel < 2; ++channel) {
            const std::size_t start = at;
            ASSERT_EQ(psdtest::U16At(rle, at), 1);
            std::size_t data = at + 2 + 2 * height;
            for (std::size_t y = 0; y < height; ++y) {
                const std::size_t count = psdtest::U16At(rle, at + 2 + 2 * y);
                EXPECT_GT(count, width);
                EXPECT_LE(count, psd::PackBitsBound(width));
                const Bytes packed(rle.begin() + data, rle.begin() + data + count);
                const std::size_t row = channel * height + y;
                ASSERT_EQ(Unpack(packed),
                          Bytes(rows.begin() + row * width, rows.begin() + (row + 1) * width))
                    << width << " " << y;
                data += count;
            }
            at = data;
            EXPECT_EQ(lengths.at(channel), at - start);
        }
        EXPECT_EQ(at, rle.size());
    }
}

TEST(PSDChannelEncoder, WrongRowCountsAreCaught) {
    psd::MemorySink sink;
    const Bytes row(4, 0);
    psd::PSDChannelEncoder few(sink, psd::PSDCompression::Rle,
                               psd::PSDChannelEncoder::Layout::LayerChannels, 4, 2, 1);
    few.WriteRows(row.data(), 1);
    EXPECT_THROW(few.Finish(), base::Error);
    psd::PSDChannelEncoder many(sink, psd::PSDCompression::Raw,
                                psd::PSDChannelEncoder::Layout::LayerChannels, 4, 1, 1);
    many.WriteRows(row.data(), 1);
    EXPECT_THROW(many.WriteRows(row.data(), 1), base::Error);
}

}  // namespace
