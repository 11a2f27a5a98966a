#include "reader/ZlibInflater.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "reader/Decompress.h"

namespace morva::reader {

namespace {
constexpr std::size_t kInputBlockBytes = 10240;
constexpr std::size_t kMaxZlibCount = std::numeric_limits<uInt>::max();
}  // namespace

bool ZlibInflater::Inflate(std::istream& compressed, std::uint32_t payloadSize,
                           base::LargeBytes& payload) const {
    if (!PreparePayload(payload, payloadSize)) {
        return false;
    }
    return InflateInto(nullptr, 0, compressed, payload.data(), payload.size());
}

bool ZlibInflater::InflateInto(const unsigned char* prefix, std::size_t prefixSize,
                               std::istream& rest, unsigned char* out, std::size_t outSize) {
    if (outSize > kMaxZlibCount) {
        return false;
    }
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        return false;
    }
    // inflateEnd runs on every way out, including an allocation failure below.
    const std::unique_ptr<z_stream, int (*)(z_streamp)> inflating(&zs, inflateEnd);
    zs.next_out = out;
    zs.avail_out = static_cast<uInt>(outSize);

    std::vector<unsigned char> input;
    for (;;) {
        if (zs.avail_in == 0 && prefixSize > 0) {
            const std::size_t take = std::min(prefixSize, kMaxZlibCount);
            zs.next_in = const_cast<unsigned char*>(prefix);  // zlib never writes its input
            zs.avail_in = static_cast<uInt>(take);
            prefix += take;
            prefixSize -= take;
        } else if (zs.avail_in == 0 && !rest.eof()) {
            input.resize(kInputBlockBytes);
            rest.read(reinterpret_cast<char*>(input.data()),
                      static_cast<std::streamsize>(input.size()));
            zs.next_in = input.data();
            zs.avail_in = static_cast<uInt>(rest.gcount());
        }
        // Z_BUF_ERROR means no progress is possible: the input ended, or the output is full
        // before the stream's end. Every result but Z_OK ends the loop.
        const int result = inflate(&zs, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            return zs.avail_out == 0;
        }
        if (result != Z_OK) {
            return false;
        }
    }
}

}  // namespace morva::reader
