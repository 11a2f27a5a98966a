#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "psd/IPSDSink.h"

// The page's output: the whole Photoshop file in memory, from where the worker hands it to the
// browser. Its length is known before the first byte (the writer's limit check tells it), so
// the buffer is charged to the memory budget and allocated once, and the page is told how far
// the write has come.
class WebOutputSink final : public IPSDSink {
public:
    // Told the bytes written so far and the file's length, every few megabytes and at the end.
    using Progress = std::function<void(std::uint64_t written, std::uint64_t length)>;

    // Charges `length` bytes to the budget (which throws past it), then allocates them.
    WebOutputSink(std::uint64_t length, Progress progress);

    // Writes past the announced length throw base::Error: the writer and its check disagree.
    void Write(const void* data, std::size_t size) override;
    std::uint64_t Tell() override { return position_; }
    void Seek(std::uint64_t position) override { position_ = position; }

    std::vector<unsigned char>& Bytes() { return bytes_; }

private:
    std::vector<unsigned char> bytes_;
    std::uint64_t position_ = 0;
    std::uint64_t reported_ = 0;
    Progress progress_;
};
