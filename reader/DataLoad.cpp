// Loading of a source file into a Data document: the file header, the zlib payload, and the
// walk over the payload's chunk list. The document's chunk handlers live with the model.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "model/Data.h"
#include "model/MemoryBudget.h"
#include "reader/BinaryReader.h"
#include "reader/Decompress.h"

namespace morva {

namespace {

using ReadResults = Data::ReadResults;

constexpr char kSignature[] = {'M', 'O', 'R', 'V', 'A'};
constexpr std::uint16_t kSupportedVersion = 0;
constexpr std::uint8_t kZlibCompression = 1;

// File header (little-endian), followed by the compressed payload:
//
//   offset 0   5 bytes  signature    "MORVA"
//   offset 5   u16      version      0
//   offset 7   u8       compression  1 = one zlib stream (RFC 1950)
//   offset 8   u32      payloadSize  length after inflating; 0 is refused
//   offset 12  ...      zlib stream; whatever follows its end is ignored
//
// Checks the header and inflates the payload. The reader keeps no buffer of its own, so the
// stream stands at offset 12 when inflating starts. A header cut short throws ReadFailed.
ReadResults ReadHeaderAndPayload(std::istream& file, std::vector<unsigned char>& payload) {
    BinaryReader header(file);
    char signature[sizeof kSignature];
    header.ReadBytes(signature, sizeof signature);
    if (std::memcmp(signature, kSignature, sizeof kSignature) != 0) {
        return ReadResults::BadSignature;
    }
    if (header.ReadUInt16() != kSupportedVersion) {
        return ReadResults::UnsupportedVersion;
    }
    if (header.ReadUInt8() != kZlibCompression) {
        return ReadResults::UnsupportedCompression;
    }
    const std::uint32_t payloadSize = header.ReadUInt32();
    if (!Decompress(file, payload, payloadSize)) {
        return ReadResults::DecompressionFailed;
    }
    return ReadResults::Success;
}

// Opens, checks and inflates; the file is closed on return, before any chunk is read.
ReadResults ReadFile(const std::string& path, std::vector<unsigned char>& payload) {
    // Some systems open a directory for reading and only fail on the first read; a directory
    // is not a file that could be opened, whatever the system lets through.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        return ReadResults::OpenFailed;
    }
    std::ifstream file(path, std::ios_base::in | std::ios_base::binary);
    if (file.fail()) {
        return ReadResults::OpenFailed;
    }
    return ReadHeaderAndPayload(file, payload);
}

// Fills the document from the payload that `open` delivers. Never throws: what escapes the
// reading becomes the result, a load past the memory budget Failed. The payload buffer and
// every reader are released on return.
template <typename Open>
ReadResults LoadPayload(Data& data, Open&& open) noexcept {
    try {
        const MemoryBudget::Scope budget;  // joins the conversion's account when there is one
        std::vector<unsigned char> payload;
        const ReadResults opened = open(payload);
        if (opened != ReadResults::Success) {
            return opened;
        }
        BinaryReader reader(payload);
        data.ReadChunks(reader, static_cast<std::uint32_t>(payload.size()));
        return ReadResults::Success;
    } catch (BinaryReader::Exceptions) {
        return ReadResults::ReadError;
    } catch (ReadResults result) {
        return result;
    } catch (...) {
        return ReadResults::Failed;
    }
}

}  // namespace

ReadResults Data::Load(const std::string& path) {
    return LoadPayload(
        *this, [&](std::vector<unsigned char>& payload) { return ReadFile(path, payload); });
}

ReadResults Data::Load(std::istream& file) {
    return LoadPayload(*this, [&](std::vector<unsigned char>& payload) {
        return ReadHeaderAndPayload(file, payload);
    });
}

}  // namespace morva
