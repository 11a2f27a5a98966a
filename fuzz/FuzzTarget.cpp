// The libFuzzer target: an .mrv file's bytes and an options byte (transparency, the output
// choices), converted into a discarded Photoshop document (fuzz/run.sh builds and runs it). With
// MRV2PSD_FUZZ_FOLDER set to an empty folder, each input is converted there through real files
// instead (the source read from disk, the output file, its naming), with a file size limit of
// kMaxOutputBytes so that large outputs end in EFBIG as on a full disk.
//
// Most mutations act on the inflated payload, not on the compressed bytes: a changed byte of
// a zlib stream almost always breaks the stream, so the chunk readers would hardly ever see a
// mutated chunk. The mutator inflates the payload, mutates it, and compresses it again.

#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "app/common/ProcessSignals.h"
#include "fuzz/FuzzConversion.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

constexpr std::size_t kHeaderBytes = 12;  // "MORVA", version, compression, payloadSize
constexpr std::size_t kPayloadSizeOffset = 8;
constexpr std::size_t kMaxMutatedPayload = std::size_t{1} << 20;
constexpr unsigned kRawMutationOneIn = 8;
constexpr unsigned kZlibLevels = 10;

std::uint32_t ReadLE32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void WriteLE32(std::uint8_t* bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The payload of an input whose stream inflates to exactly its declared size.
bool Inflate(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& payload) {
    if (size < kHeaderBytes + 1) return false;
    const std::uint32_t payloadSize = ReadLE32(data + kPayloadSizeOffset);
    if (payloadSize == 0 || payloadSize > kMaxMutatedPayload) return false;
    payload.resize(payloadSize);
    uLongf length = payloadSize;
    uLong streamLength = static_cast<uLong>(size - kHeaderBytes - 1);
    return uncompress2(payload.data(), &length, data + kHeaderBytes, &streamLength) == Z_OK &&
           length == payloadSize;
}

}  // namespace

namespace {
const char* folder = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    folder = std::getenv("MRV2PSD_FUZZ_FOLDER");
    if (folder != nullptr) {
        app::PrepareProcessSignals();
        const rlimit limit{mrvfuzz::kMaxOutputBytes, mrvfuzz::kMaxOutputBytes};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (folder != nullptr) {
        mrvfuzz::ConvertInputInFolder(data, size, folder);
    } else {
        mrvfuzz::ConvertInput(data, size);
    }
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
    std::minstd_rand random(seed);
    std::vector<std::uint8_t> payload;
    // Now and then, and whenever there is no payload to work on, the raw bytes: the header,
    // the compressed stream, what follows it and the options byte.
    if (random() % kRawMutationOneIn == 0 || !Inflate(data, size, payload)) {
        return LLVMFuzzerMutate(data, size, maxSize);
    }
    const std::size_t used = payload.size();
    payload.resize(std::min(kMaxMutatedPayload, used * 2 + 64));
    payload.resize(LLVMFuzzerMutate(payload.data(), used, payload.size()));

    std::vector<std::uint8_t> file(kHeaderBytes + compressBound(payload.size()) + 1);
    std::memcpy(file.data(), data, kPayloadSizeOffset);
    WriteLE32(file.data() + kPayloadSizeOffset, static_cast<std::uint32_t>(payload.size()));
    uLongf streamLength = static_cast<uLongf>(file.size() - kHeaderBytes - 1);
    if (compress2(file.data() + kHeaderBytes, &streamLength, payload.data(), payload.size(),
                  static_cast<int>(random() % kZlibLevels)) != Z_OK) {
        return LLVMFuzzerMutate(data, size, maxSize);
    }
    file.resize(kHeaderBytes + streamLength);
    file.push_back(data[size - 1]);  // the options byte
    if (file.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, file.data(), file.size());
    return file.size();
}
