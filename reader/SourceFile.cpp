#include "reader/SourceFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "reader/BinaryReader.h"
#include "reader/Decompress.h"

namespace morva {

namespace {

constexpr char kSignature[] = {'M', 'O', 'R', 'V', 'A'};
constexpr std::uint16_t kSupportedVersion = 0;
constexpr std::uint8_t kZlibCompression = 1;

ReadResults Refuse(ReadResults result, std::string* reason, std::string text) {
    if (reason != nullptr) *reason = std::move(text);
    return result;
}

}  // namespace

// The file header (12 bytes: "MORVA", u16 version 0, u8 compression 1, u32 payloadSize; the
// whole layout is drawn in model/DataLoad.cpp), then the zlib stream. The reader keeps no
// buffer of its own, so the stream stands at offset 12 when inflating starts. A header cut
// short throws ReadFailed.
ReadResults ReadSourceStream(std::istream& file, std::vector<unsigned char>& payload,
                             std::string* reason, const IInflater& inflater) {
    BinaryReader header(file);
    char signature[sizeof kSignature];
    header.ReadBytes(signature, sizeof signature);
    if (std::memcmp(signature, kSignature, sizeof kSignature) != 0) {
        return Refuse(ReadResults::BadSignature, reason, "not a MORVA document");
    }
    const std::uint16_t version = header.ReadUInt16();
    if (version != kSupportedVersion) {
        return Refuse(ReadResults::UnsupportedVersion, reason,
                      "unsupported version " + std::to_string(version));
    }
    const std::uint8_t compression = header.ReadUInt8();
    if (compression != kZlibCompression) {
        return Refuse(ReadResults::UnsupportedCompression, reason,
                      "unsupported compression " + std::to_string(compression));
    }
    const std::uint32_t payloadSize = header.ReadUInt32();
    if (!inflater.Inflate(file, payloadSize, payload)) {
        return Refuse(ReadResults::DecompressionFailed, reason, "damaged compressed data");
    }
    return ReadResults::Success;
}

ReadResults ReadSourceFile(const std::string& path, std::vector<unsigned char>& payload,
                           std::string* reason) {
    // Some systems open a directory for reading and only fail on the first read; a directory
    // is not a file that could be opened, whatever the system lets through.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        return Refuse(ReadResults::OpenFailed, reason, std::strerror(EISDIR));
    }
    errno = 0;
    std::ifstream file(path, std::ios_base::in | std::ios_base::binary);
    if (file.fail()) {
        const int error = errno;
        return Refuse(ReadResults::OpenFailed, reason,
                      error != 0 ? std::strerror(error) : "cannot open the file");
    }
    return ReadSourceStream(file, payload, reason);
}

}  // namespace morva
