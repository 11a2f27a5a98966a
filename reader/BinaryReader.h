#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "base/LargeBuffer.h"

namespace morva::reader {

// Reads little-endian fields one after the other from a file stream or a byte vector.
// Every read delivers exactly the bytes asked for or throws LoadError with ReadError; there
// are no short reads and nothing reads past the end as zero.
class BinaryReader {
public:
    class ISource {
    public:
        virtual ~ISource() = default;
        virtual void Read(void* buffer, std::uint32_t count) = 0;
        virtual std::int64_t Tell() = 0;
        virtual void Seek(std::int64_t position) = 0;
        // The next `count` bytes where they stand, kept alive by the pointer; null when the
        // source has no bytes of its own to share (then they are read into a copy).
        virtual std::shared_ptr<const unsigned char> Share(std::uint32_t count) = 0;
    };

    // The stream (a file opened in binary mode, or any istream) must outlive the reader.
    explicit BinaryReader(std::istream& stream);
    // The vector must outlive the reader and keep its bytes while the reader exists.
    explicit BinaryReader(const std::vector<unsigned char>& bytes);
    // Shares the bytes with what ReadShared returns: they live as long as those do.
    explicit BinaryReader(std::shared_ptr<const base::LargeBytes> bytes);
    ~BinaryReader();

    BinaryReader(const BinaryReader&) = delete;
    BinaryReader& operator=(const BinaryReader&) = delete;

    void ReadBytes(void* buffer, std::uint32_t count);
    // The next `count` bytes without a copy when the reader shares its vector, else in a new
    // buffer charged to the memory budget.
    std::shared_ptr<const unsigned char> ReadShared(std::uint32_t count);
    std::uint8_t ReadUInt8();
    bool ReadBool();
    std::uint16_t ReadUInt16();
    std::int32_t ReadInt32();
    std::uint32_t ReadUInt32();
    // length -1 reads a 16-bit length first; the result ends at the first NUL byte,
    // but all length bytes are consumed. Any other negative length is refused (LoadError with
    // Failed).
    std::string ReadString(std::int32_t length);

    std::int64_t Tell();
    void Seek(std::int64_t position);

private:
    std::unique_ptr<ISource> source_;
};

}  // namespace morva::reader
