#include "reader/LibdeflateInflater.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <memory>

#include "base/LargeBuffer.h"
#include "base/MemoryBudget.h"
#include "base/PageFaulter.h"
#include "reader/BytesLeft.h"
#include "reader/Decompress.h"
#include "reader/ZlibInflater.h"

namespace morva::reader {

bool LibdeflateInflater::Inflate(std::istream& compressed, std::uint32_t payloadSize,
                                 base::LargeBytes& payload) const {
    if (!PreparePayload(payload, payloadSize)) {
        return false;
    }
    // zlib's bound for compressing payloadSize bytes: every encoder's stream of this payload
    // fits, stored blocks included. Streams padded beyond it are left to zlib.
    const std::uint64_t bound = compressBound(payloadSize);
    const std::uint64_t wanted = std::min(bound, BytesLeft(compressed).value_or(bound));
    base::MemoryBudget::Charge(wanted);
    base::LargeBytes input;
    base::SizeForFilling(input, static_cast<std::size_t>(wanted));
    compressed.read(reinterpret_cast<char*>(input.data()), static_cast<std::streamsize>(wanted));
    const auto got = static_cast<std::size_t>(compressed.gcount());

    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> decompressor(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!decompressor) {
        throw std::bad_alloc();
    }
    std::size_t produced = 0;
    std::size_t consumed = 0;
    libdeflate_result result;
    {
        // The payload's pages are faulted in from its end while libdeflate fills it from the
        // start.
        const base::PageFaulter faulter(payload.data(), payload.size());
        result =
            libdeflate_zlib_decompress_ex(decompressor.get(), input.data(), got, payload.data(),
                                          payload.size(), &consumed, &produced);
    }
    if (result == LIBDEFLATE_SUCCESS && produced == payload.size()) {
        return true;
    }
    // The verdict on anything else is zlib's: it reads the same bytes, then the rest.
    return ZlibInflater::InflateInto(input.data(), got, compressed, payload.data(), payload.size());
}

}  // namespace morva::reader
