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
    // Consumes one packet per turn of the loop until the packed bytes run out, so an empty input
    // gives an empty row. It shares no code with the encoder, so a mistake in the encoder is not
    // repeated here.
    Bytes out;
    for (std::size_t at = 0; at < packed.size();) {
        // Read as signed: 0 to 127 announces header + 1 literal bytes, -1 to -127 announces 1 -
        // header copies of the next byte, and -128 stands alone and yields nothing. For example fc
        // is -4, so fcab unpacks to five bytes of ab.
        const auto header = static_cast<std::int8_t>(packed[at++]);
        if (header >= 0) {
            out.insert(out.end(), packed.begin() + at, packed.begin() + at + header + 1);
            at += header + 1;
        } else if (header != -128) {
            // The checked access throws if a run header is the last byte, so a run cut short fails
            // the test.
            out.insert(out.end(), static_cast<std::size_t>(1 - header), packed.at(at++));
        }
    }
    return out;
}

Bytes Pack(const Bytes& row) {
    // The encoder gets a bare pointer and no capacity, so the buffer must hold the worst case
    // before the call. The returned count then trims it to the bytes really written.
    Bytes out(psd::PackBitsBound(row.size()));
    out.resize(psd::PackBitsEncode(row.data(), row.size(), out.data()));
    return out;
}

Bytes Repeat(std::size_t count, unsigned char value) {
    // Parentheses choose the count-and-value constructor; braces would ask for a list of two
    // elements.
    return Bytes(count, value);
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// One row and the exact packets expected for it, in lowercase hex. The text in `what` serves as
// the failure message and also as the test's name, so it must stay unique once its punctuation and
// spaces have become underscores.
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
        // The hex fixes which packets are chosen, not just that the row survives; the round trip
        // below also catches a table entry that is itself wrong.
        EXPECT_EQ(Hex(Pack(c.row)), c.packed) << c.what << " at level " << int(level);
        EXPECT_EQ(Unpack(Pack(c.row)), c.row) << c.what << " at level " << int(level);
    }
}

// Values wrap after 255. Neighbours always differ, so these bytes hold no run.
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

// A run of n has the header 257 - n and a literal of n has n - 1. A run of 300 splits into 128,
// 128 and 44, and 257 - 44 is 213, hence d5. A pair costs two bytes as a run and so gains nothing
// between literals: it stays inside an open literal, but becomes a run right after a run or at the
// start of a row. A single byte left over from a full run packet opens a literal, which then takes
// in a following pair.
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
        // GoogleTest accepts only letters, digits and underscores in these names, so "one pixel"
        // becomes one_pixel.
        for (const char* p = info.param.what; *p; ++p) name += std::isalnum(*p) ? *p : '_';
        return name;
    });

TEST(PackBits, RandomRowsRoundTripWithinTheBound) {
    // The fixed seed gives the same rows on each execution, so a failing row can be reproduced.
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        const std::size_t size = random() % 700;
        // Every third round draws from up to 256 values, the others from at most 3, where equal
        // neighbours are common even without stickiness.
        const unsigned alphabet = 1 + random() % (round % 3 == 0 ? 256 : 3);
        const unsigned stickiness = random() % 10;  // long runs as pixel art has them
        Bytes row;
        unsigned char value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            // A new value is drawn with a chance of (10 - stickiness) in 10: at 0 for every byte,
            // at 9 for about one byte in ten. A new draw may repeat the old value, which lengthens
            // the run.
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
    // Three rows in four take a listed length; the rest take any length from 0 to 2999.
    const std::size_t size = random() % 4 ? kSizes[random() % std::size(kSizes)] : random() % 3000;
    Bytes row;
    while (row.size() < size) {
        // The value comes from either 3 or 256 choices. With 3, neighbouring pieces often share a
        // value and join into a run longer than either.
        const auto value = static_cast<std::uint8_t>(random() % (random() % 2 ? 3 : 256));
        std::size_t length = 1;
        switch (random() % 4) {
            case 0:
                break;  // dithered
            case 1:
                length = 1 + random() % 4;
                break;  // pairs and short runs
            case 2:
                // 120 to 139 bytes, on both sides of the 128 that one packet can hold.
                length = 120 + random() % 20;
                break;  // about a packet
            default:
                length = 1 + random() % 600;  // pixel art's long runs
        }
        // The last piece is cut so that the row ends at exactly `size`. Each length is at least 1,
        // so the loop always advances.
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
            // The inner block ends the cap's lifetime before `best` is packed. Without it both
            // rows would be packed under the portable cap and the comparison would prove nothing.
            const LevelCap cap(base::VectorLevel::Portable);
            portable = Pack(row);
        }
        const Bytes best = Pack(row);
        ASSERT_EQ(Hex(best), Hex(portable)) << Hex(row);
        ASSERT_LE(best.size(), psd::PackBitsBound(row.size()));
        // Agreement alone would also hold if all levels made the same mistake, so the row is
        // unpacked as well.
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
        // Kept across all 40 layers, so the test also covers reuse of a store that has been filled
        // and cleared.
        psd::IndexRowPacks packs;
        for (int layer = 0; layer < 40; ++layer) {
            std::uint8_t tables[4][256];
            for (auto& table : tables) {
                // One output gives a constant table, which turns any row into a single run. Few
                // outputs merge different neighbours: with 2 outputs and a spread of 1, the
                // indices 3, 5, 7 all become 1.
                const unsigned outputs = random() % 3 == 0 ? 1 : 1 + random() % 256;
                // 7 is odd, so multiplying by it modulo 256 only reorders the indices; merging
                // comes from the reduction to `outputs`.
                const unsigned spread = random() % 2 ? 1 : 7;  // injective when 256 and 1
                for (std::size_t i = 0; i < 256; ++i)
                    table[i] = static_cast<std::uint8_t>((i * spread) % 256 % outputs);
            }
            const std::uint8_t* const pointers[] = {tables[0], tables[1], tables[2], tables[3]};
            // Rows are addressed by the order in which they were added, so the store must be
            // emptied before r counts from 0 again.
            packs.Clear();
            // The index rows are kept because Pack is handed the row again along with its number.
            std::vector<Bytes> rows;
            for (int r = 0; r < 50; ++r) {
                rows.push_back(RandomRow(random));
                packs.Add(rows.back().data(), rows.back().size(), pointers, 4);
            }
            // All rows are added before the first is packed, and each is then packed once per
            // table, so packing through one table must not spoil the row for the next.
            for (std::size_t t = 0; t < 4; ++t) {
                for (std::size_t r = 0; r < rows.size(); ++r) {
                    const Bytes& row = rows[r];
                    Bytes mapped(row.size());
                    for (std::size_t i = 0; i < row.size(); ++i) mapped[i] = tables[t][row[i]];
                    Bytes packed(psd::PackBitsBound(row.size()));
                    Bytes room(row.size());
                    // The row number, bytes and size must match those given to Add, and `t` picks
                    // the table by its place in `pointers`.
                    packed.resize(
                        packs.Pack(r, row.data(), row.size(), t, room.data(), packed.data()));
                    // The expected side looks up first and packs afterwards, under the same level
                    // cap.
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
    // Rows are counted over all planes, so a band may end one channel and begin the next in a
    // single call.
    const std::size_t total = height * channels;
    for (std::size_t row = 0; row < total; row += band) {
        // The last band is cut to the rows that remain: 3 rows in bands of 2 arrive as 2 and 1.
        encoder.WriteRows(rows.data() + row * width, std::min(band, total - row));
    }
    const auto& written = encoder.Finish();
    // Copied out while the encoder is still alive.
    if (lengths) *lengths = written;
    return sink.Bytes();
}

TEST(PSDChannelEncoder, LayerChannelsEachCarryCompressionAndTable) {
    // Two planes of 6 x 2: the first packs smaller than raw (a run row, then a literal and a
    // run), the second would grow (a run row, then a literal row) and is raw in both files.
    const Bytes rows = {5, 5, 5, 5, 5, 5, 1, 2, 3, 3, 3, 3, 0, 0, 0, 0, 0, 0, 9, 8, 7, 6, 5, 4};
    struct Case {
        psd::PSDCompression compression;
        const char* hex;
        std::vector<std::uint64_t> lengths;
    };
    // The first packed channel takes 2 bytes of code, 4 of table, and 2 + 5 of packets: 13 against
    // 14 raw. The second would need 2 + 4 + 2 + 7 = 15, so it is written raw with code 0 and no
    // table, although Rle was asked for.
    const Case cases[] = {{psd::PSDCompression::Rle,
                           "0001"
                           "0002"
                           "0005"
                           "fb05"
                           "010102fd03"
                           "0000"
                           "000000000000090807060504",
                           {13, 14}},
                          {psd::PSDCompression::Raw,
                           "0000"
                           "050505050505010203030303"
                           "0000"
                           "000000000000090807060504",
                           {14, 14}}};
    // One row at a time, one whole plane at a time, and both planes in one call must all give the
    // same bytes.
    for (std::size_t band : {1, 2, 4}) {
        for (const Case& c : cases) {
            std::vector<std::uint64_t> lengths;
            EXPECT_EQ(Hex(Encode(c.compression, psd::PSDChannelEncoder::Layout::LayerChannels, 6, 2,
                                 2, rows, band, &lengths)),
                      c.hex)
                << band;
            EXPECT_EQ(lengths, c.lengths) << band;
        }
    }
}

TEST(PSDChannelEncoder, MergedImageSharesOneCodeAndOneTable) {
    // Three planes of 8 x 1 that pack; three of 2 x 1 that would grow, written raw.
    const Bytes rows = {5, 5, 5, 5, 5, 5, 5, 5, 1, 2, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    std::vector<std::uint64_t> lengths;
    // The table lists the rows of all three planes before any packet. The file takes 2 + 6 + 9 =
    // 17 bytes, against 26 raw.
    const Bytes rle = Encode(psd::PSDCompression::Rle, psd::PSDChannelEncoder::Layout::MergedImage,
                             8, 1, 3, rows, 2, &lengths);
    EXPECT_EQ(Hex(rle),
              "0001"
              "0002"
              "0005"
              "0002"
              "f905"
              "010102fb07"
              "f907");
    // A merged image reports a single length for all its planes, the code included.
    EXPECT_EQ(lengths, (std::vector<std::uint64_t>{rle.size()}));
    // Packed, these planes would need 6 bytes of table and 7 of packets for 6 bytes of pixels, so
    // one raw code covers all three: 2 + 6 = 8.
    const Bytes small = {5, 5, 1, 2, 7, 7};
    EXPECT_EQ(Hex(Encode(psd::PSDCompression::Rle, psd::PSDChannelEncoder::Layout::MergedImage, 2,
                         1, 3, small, 2, &lengths)),
              "0000"
              "050501020707");
    EXPECT_EQ(lengths, (std::vector<std::uint64_t>{8}));
}

TEST(PSDChannelEncoder, ChannelsWithoutPixelsAreTheRawCodeAlone) {
    for (const auto compression : {psd::PSDCompression::Raw, psd::PSDCompression::Rle}) {
        std::vector<std::uint64_t> lengths;
        // A group marker: no rows at all.
        EXPECT_EQ(Hex(Encode(compression, psd::PSDChannelEncoder::Layout::LayerChannels, 0, 0, 4,
                             {}, 1, &lengths)),
                  "0000000000000000");
        // Each channel still counts its two-byte code, even with nothing after it.
        EXPECT_EQ(lengths, (std::vector<std::uint64_t>{2, 2, 2, 2}));
        // Rows of no bytes.
        EXPECT_EQ(
            Hex(Encode(compression, psd::PSDChannelEncoder::Layout::LayerChannels, 0, 3, 2, {}, 2)),
            "00000000");
        // Three channels yield just one code here, since the merged layout shares it.
        EXPECT_EQ(
            Hex(Encode(compression, psd::PSDChannelEncoder::Layout::MergedImage, 0, 0, 3, {}, 1)),
            "0000");
    }
}

// The rows of one channel of `data` from `at`, raw or packed; `at` moves past the channel.
Bytes DecodeChannel(const Bytes& data, std::size_t& at, std::uint32_t width, std::uint32_t height,
                    std::uint16_t& compression) {
    compression = psdtest::U16At(data, at);
    at += 2;
    if (compression == 0) {
        // `at` moves first, so the range below is measured back from the channel's end.
        at += std::size_t{width} * height;
        return Bytes(data.begin() + at - std::size_t{width} * height, data.begin() + at);
    }
    // Packets begin after the table of one 16-bit count per row. `at` stays on the table while
    // `packed` walks the rows.
    std::size_t packed = at + 2 * height;
    Bytes rows;
    for (std::size_t y = 0; y < height; ++y) {
        const std::size_t count = psdtest::U16At(data, at + 2 * y);
        const Bytes row = Unpack(Bytes(data.begin() + packed, data.begin() + packed + count));
        rows.insert(rows.end(), row.begin(), row.end());
        packed += count;
    }
    at = packed;
    return rows;
}

// Channels past the encoder's buffer: packed only while they cannot end larger than raw,
// otherwise raw from the start, never larger than raw either way, and every row as given.
TEST(PSDChannelEncoder, ChannelsNeverGrowWhateverTheirSize) {
    enum class Rows { Noise, Runs, RunsThenNoise, NoiseThenRuns, SlightRuns };
    struct Case {
        const char* what;
        std::uint32_t width, height;
        Rows rows;
        std::uint16_t compression;  // of both channels
    };
    // A noise row of 4000 needs 32 literal headers and 2 table bytes, 4034 in all, so it grows.
    // With 100 equal bytes in front it takes about 3935 and packs. Noise followed by runs would
    // end far smaller packed, yet raw is expected, because the choice falls before the runs are
    // seen.
    const Case cases[] = {
        {"noise, buffered whole", 30000, 1, Rows::Noise, 0},
        {"noise past the buffer", 4000, 200, Rows::Noise, 0},
        {"runs", 4000, 200, Rows::Runs, 1},
        {"half runs, packed past the buffer", 4000, 600, Rows::RunsThenNoise, 1},
        {"noise first: raw, decided at the buffer's end", 4000, 600, Rows::NoiseThenRuns, 0},
        {"rows that pack a little: gathered further", 4000, 600, Rows::SlightRuns, 1},
    };
    for (const Case& c : cases) {
        Bytes rows;
        for (std::uint32_t i = 0; i < c.width * c.height * 2; ++i) {
            // `y` restarts with each plane, so both channels have the same pattern of runs and
            // expect the same code.
            const std::uint32_t x = i % c.width, y = i / c.width % c.height;
            // Each step adds 7 or 8 modulo 256, so neighbours in the noise never match.
            const auto noise = static_cast<unsigned char>(i * 7 + i / 3);
            bool run = false;
            switch (c.rows) {
                case Rows::Noise:
                    run = false;
                    break;
                case Rows::Runs:
                    run = true;
                    break;
                case Rows::RunsThenNoise:
                    run = x < c.width / 2;
                    break;
                case Rows::NoiseThenRuns:
                    run = y >= c.height / 2;
                    break;
                case Rows::SlightRuns:
                    run = x < 100;
                    break;
            }
            rows.push_back(run ? 0x44 : noise);
        }
        std::vector<std::uint64_t> lengths;
        // Neither 200 nor 600 is a multiple of 7, so in the tall cases one band carries the end of
        // the first channel and the start of the second.
        const Bytes out =
            Encode(psd::PSDCompression::Rle, psd::PSDChannelEncoder::Layout::LayerChannels, c.width,
                   c.height, 2, rows, 7, &lengths);
        std::size_t at = 0;
        const std::size_t plane = std::size_t{c.width} * c.height;
        for (std::size_t channel = 0; channel < 2; ++channel) {
            const std::size_t start = at;
            std::uint16_t compression = 0;
            const Bytes decoded = DecodeChannel(out, at, c.width, c.height, compression);
            EXPECT_EQ(compression, c.compression) << c.what;
            EXPECT_TRUE(decoded ==
                        Bytes(rows.begin() + channel * plane, rows.begin() + (channel + 1) * plane))
                << c.what;
            // The reported length must equal the bytes the decoder walked over, code and table
            // included.
            EXPECT_EQ(lengths.at(channel), at - start) << c.what;
            // Raw size is the two-byte code plus the plane, the most a channel may take.
            EXPECT_LE(at - start, 2 + plane) << c.what;
        }
        // Nothing may follow the last channel.
        EXPECT_EQ(at, out.size()) << c.what;
    }
}

TEST(PSDChannelEncoder, WrongRowCountsAreCaught) {
    psd::MemorySink sink;
    const Bytes row(4, 0);
    psd::PSDChannelEncoder few(sink, psd::PSDCompression::Rle,
                               psd::PSDChannelEncoder::Layout::LayerChannels, 4, 2, 1);
    few.WriteRows(row.data(), 1);
    // One of two rows has arrived, and the shortage can only be known at Finish.
    EXPECT_THROW(few.Finish(), base::Error);
    psd::PSDChannelEncoder many(sink, psd::PSDCompression::Raw,
                                psd::PSDChannelEncoder::Layout::LayerChannels, 4, 1, 1);
    many.WriteRows(row.data(), 1);
    // A row too many is refused at the call that brings it, without waiting for Finish.
    EXPECT_THROW(many.WriteRows(row.data(), 1), base::Error);
}

}  // namespace
