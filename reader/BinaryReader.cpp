#include "reader/BinaryReader.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "base/MemoryBudget.h"
#include "reader/LoadError.h"

namespace morva::reader {

namespace {

// Strings longer than this are read piece by piece, so that a length field promising far more
// bytes than the data holds fails on the missing bytes instead of on one huge allocation.
constexpr std::uint32_t kStringPieceBytes = 1u << 20;

// The position is the stream's get position. The stream's exception mask is left alone: with
// the default mask it never throws, and a short read is detected by the count it reports.
class StreamSource final : public BinaryReader::ISource {
public:
    explicit StreamSource(std::istream& stream) : stream_(stream) {}

    void Read(void* buffer, std::uint32_t count) override {
        stream_.read(static_cast<char*>(buffer), static_cast<std::streamsize>(count));
        if (stream_.gcount() != static_cast<std::streamsize>(count)) {
            throw LoadError(ReadResults::ReadError);
        }
    }

    std::int64_t Tell() override {
        if (stream_.rdstate() != std::ios_base::goodbit) {
            stream_.setstate(std::ios_base::failbit);
            return -1;
        }
        return static_cast<std::int64_t>(stream_.tellg());
    }

    // A seek that cannot be made leaves the stream failed, so the next non-empty Read throws.
    void Seek(std::int64_t position) override {
        stream_.clear(stream_.rdstate() & ~std::ios_base::eofbit);
        stream_.seekg(static_cast<std::streamoff>(position), std::ios_base::beg);
    }

    std::shared_ptr<const unsigned char> Share(std::uint32_t) override { return nullptr; }

private:
    std::istream& stream_;
};

// Seek stores any position; one outside the vector is refused by the next Read, which then
// changes nothing. With an owner, the vector is shared with what Share returns.
class BytesSource final : public BinaryReader::ISource {
public:
    BytesSource(const unsigned char* bytes, std::size_t size, std::shared_ptr<const void> owner)
        : bytes_(bytes), size_(size), owner_(std::move(owner)) {}

    void Read(void* buffer, std::uint32_t count) override {
        const unsigned char* bytes = Take(count);  // checks the position even for none
        if (count > 0) {
            std::memcpy(buffer, bytes, count);
        }
    }

    std::int64_t Tell() override { return position_; }
    void Seek(std::int64_t position) override { position_ = position; }

    std::shared_ptr<const unsigned char> Share(std::uint32_t count) override {
        if (!owner_) return nullptr;
        const unsigned char* bytes = Take(count);
        return std::shared_ptr<const unsigned char>(owner_, bytes);
    }

private:
    // The next `count` bytes, or ReadError with the position unchanged.
    const unsigned char* Take(std::uint32_t count) {
        const auto size = static_cast<std::uint64_t>(size_);
        if (position_ < 0 || static_cast<std::uint64_t>(position_) > size ||
            count > size - static_cast<std::uint64_t>(position_)) {
            throw LoadError(ReadResults::ReadError);
        }
        const unsigned char* bytes = bytes_ + position_;
        position_ += count;
        return bytes;
    }

    const unsigned char* bytes_;
    std::size_t size_;
    std::shared_ptr<const void> owner_;
    std::int64_t position_ = 0;
};

}  // namespace

BinaryReader::BinaryReader(std::istream& stream)
    : source_(std::make_unique<StreamSource>(stream)) {}

BinaryReader::BinaryReader(const std::vector<unsigned char>& bytes)
    : source_(std::make_unique<BytesSource>(bytes.data(), bytes.size(), nullptr)) {}

BinaryReader::BinaryReader(std::shared_ptr<const base::LargeBytes> bytes)
    : source_(std::make_unique<BytesSource>(bytes->data(), bytes->size(), bytes)) {}

BinaryReader::~BinaryReader() = default;

void BinaryReader::ReadBytes(void* buffer, std::uint32_t count) {
    source_->Read(buffer, count);
}

std::shared_ptr<const unsigned char> BinaryReader::ReadShared(std::uint32_t count) {
    std::shared_ptr<const unsigned char> shared = source_->Share(count);
    if (shared) return shared;
    base::MemoryBudget::Charge(count);
    auto copy = std::make_shared<std::vector<unsigned char>>(count);
    source_->Read(copy->data(), count);
    return std::shared_ptr<const unsigned char>(copy, copy->data());
}

// The fields are stored little-endian; the bytes are assembled explicitly so that the result
// does not depend on the byte order of the machine.
std::uint8_t BinaryReader::ReadUInt8() {
    std::uint8_t value = 0;
    source_->Read(&value, sizeof value);
    return value;
}

bool BinaryReader::ReadBool() {
    return ReadUInt8() != 0;
}

std::uint16_t BinaryReader::ReadUInt16() {
    unsigned char b[2];
    source_->Read(b, sizeof b);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t BinaryReader::ReadUInt32() {
    unsigned char b[4];
    source_->Read(b, sizeof b);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::int32_t BinaryReader::ReadInt32() {
    const std::uint32_t bits = ReadUInt32();
    std::int32_t value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string BinaryReader::ReadString(std::int32_t length) {
    if (length == -1) {
        length = ReadUInt16();
    }
    if (length == 0) {
        return std::string();
    }
    if (length < 0) {
        throw LoadError(ReadResults::Failed, "negative string length");
    }
    // The one allocation of string bytes. It grows with the bytes actually read; all `length`
    // bytes are consumed even when a NUL ends the string early.
    std::string text;
    auto remaining = static_cast<std::uint32_t>(length);
    while (remaining > 0) {
        const std::uint32_t piece = std::min(remaining, kStringPieceBytes);
        const std::size_t filled = text.size();
        base::MemoryBudget::Charge(piece);
        text.resize(filled + piece);
        source_->Read(&text[filled], piece);
        remaining -= piece;
    }
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        text.resize(nul);
    }
    return text;
}

std::int64_t BinaryReader::Tell() {
    return source_->Tell();
}

void BinaryReader::Seek(std::int64_t position) {
    source_->Seek(position);
}

}  // namespace morva::reader
