#include "reader/Decompress.h"

#include "base/LargeBuffer.h"
#include "base/MemoryBudget.h"
#include "reader/ZlibInflater.h"
#ifdef MRV2PSD_HAVE_LIBDEFLATE
#include "reader/LibdeflateInflater.h"
#endif

namespace morva::reader {

const IInflater& DefaultInflater() {
#ifdef MRV2PSD_HAVE_LIBDEFLATE
    static const LibdeflateInflater inflater;
#else
    static const ZlibInflater inflater;
#endif
    return inflater;
}

const char* DefaultInflaterName() {
#ifdef MRV2PSD_HAVE_LIBDEFLATE
    return "libdeflate";
#else
    return "zlib";
#endif
}

bool Decompress(std::istream& stream, base::LargeBytes& payload, std::uint32_t payloadSize) {
    return DefaultInflater().Inflate(stream, payloadSize, payload);
}

bool PreparePayload(base::LargeBytes& payload, std::uint32_t payloadSize) {
    if (payloadSize == 0) {
        return false;
    }
    // The one allocation of the output, at its full declared size, before anything is inflated.
    // A file of a few bytes may declare 4 GiB: the budget refuses what the machine cannot give.
    base::MemoryBudget::Charge(payloadSize);
    base::SizeForFilling(payload, payloadSize);
    return true;
}

}  // namespace morva::reader
