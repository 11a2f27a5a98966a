#include "reader/Decompress.h"

#include <zlib.h>

#include <memory>

#include "base/LargeBuffer.h"
#include "base/MemoryBudget.h"

namespace morva {

namespace {
constexpr std::size_t kInputBlockBytes = 10240;
}

bool Decompress(std::istream& stream, std::vector<unsigned char>& payload,
                std::uint32_t payloadSize) {
    // An empty payload holds no chunk list; zlib would refuse the empty output anyway.
    if (payloadSize == 0) {
        return false;
    }
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        return false;
    }
    // inflateEnd runs on every way out, including an allocation failure below.
    const std::unique_ptr<z_stream, int (*)(z_streamp)> inflating(&zs, inflateEnd);

    // The one allocation of the output, at its full declared size, before anything is inflated.
    // A file of a few bytes may declare 4 GiB: the budget refuses what the machine cannot give.
    base::MemoryBudget::Charge(payloadSize);
    base::AssignZeroes(payload, payloadSize);
    zs.next_out = payload.data();
    zs.avail_out = payloadSize;

    std::vector<unsigned char> input(kInputBlockBytes);
    for (;;) {
        if (zs.avail_in == 0 && !stream.eof()) {
            stream.read(reinterpret_cast<char*>(input.data()),
                        static_cast<std::streamsize>(input.size()));
            zs.next_in = input.data();
            zs.avail_in = static_cast<uInt>(stream.gcount());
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

}  // namespace morva
