#pragma once

// Small helpers shared by the PSD tests: byte access, hex, output folders, a sink that fails.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "TestFiles.h"
#include "base/SystemError.h"
#include "oracle/CPSDDocument.h"
#include "oracle/PSDDocumentSource.h"
#include "psd/IPSDSink.h"
#include "psd/MemorySink.h"
#include "psd/PSDWriter.h"

namespace psdtest {

using Bytes = std::vector<unsigned char>;

inline std::uint32_t U32At(const Bytes& b, std::size_t at) {
    return std::uint32_t{b.at(at)} << 24 | std::uint32_t{b.at(at + 1)} << 16 |
           std::uint32_t{b.at(at + 2)} << 8 | b.at(at + 3);
}

inline std::uint16_t U16At(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b.at(at) << 8 | b.at(at + 1));
}

inline std::string Hex(const unsigned char* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

inline std::string Hex(const Bytes& b) {
    return Hex(b.data(), b.size());
}
inline std::string Hex(const std::string& s) {
    return Hex(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

// Hex digits with any spaces between them.
inline Bytes FromHex(const std::string& text) {
    Bytes out;
    std::string digits;
    for (char c : text) {
        if (c != ' ') digits += c;
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        out.push_back(static_cast<unsigned char>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return out;
}

inline Bytes WriteToMemory(CPSDDocument& document) {
    psd::MemorySink sink;
    PSDDocumentSource source(document);
    psd::WritePSD(sink, source);
    return sink.Bytes();
}

// The path of `name` in `dir`, as the writer takes it.
inline std::string File(const testfiles::TempDir& dir, const std::string& name) {
    return dir.Path(name).string();
}

// A sink that fails like a full disk once `limit` bytes have gone through Write, and counts
// what is asked of it afterwards.
class FailingSink final : public psd::IPSDSink {
public:
    explicit FailingSink(std::uint64_t limit) : limit_(limit) {}
    void Write(const void* data, std::size_t size) override {
        if (failed_) ++callsAfterFailure;
        if (written_ + size > limit_) {
            failed_ = true;
            throw base::SystemError(ENOSPC, "disk full");
        }
        written_ += size;
        memory_.Write(data, size);
    }
    std::uint64_t Tell() override { return memory_.Tell(); }
    void Seek(std::uint64_t position) override {
        if (failed_) ++callsAfterFailure;
        memory_.Seek(position);
    }
    int callsAfterFailure = 0;

private:
    std::uint64_t limit_;
    std::uint64_t written_ = 0;
    bool failed_ = false;
    psd::MemorySink memory_;
};

// Writes `source` to a sink that fails past `limit` bytes: the disk-full error reaches the
// caller, and nothing (no patch, no padding) is written while it unwinds.
inline void ExpectWriteStopsAtFullDisk(psd::IPSDLayerSource& source, std::uint64_t limit) {
    FailingSink sink(limit);
    try {
        psd::WritePSD(sink, source);
        ADD_FAILURE() << "no exception";
    } catch (const base::SystemError& error) {
        EXPECT_EQ(error.code().value(), ENOSPC);
    }
    EXPECT_EQ(sink.callsAfterFailure, 0);
}

}  // namespace psdtest
