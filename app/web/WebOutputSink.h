#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "psd/IPSDSink.h"

// The page's output: the whole Photoshop file in memory, from where the worker hands it to the
// browser. Every byte of it is charged to the memory budget before it is allocated, and the
// page is told how far the write has come.
class WebOutputSink final : public IPSDSink {
public:
    // Told the bytes written so far and the file's expected length, every few megabytes and
    // once more at the end.
    using Progress = std::function<void(std::uint64_t written, std::uint64_t expected)>;

    // Charges and reserves `expected` bytes, the length the file is thought to have; a longer
    // file grows the buffer, charging the budget (which throws past it) for every growth.
    WebOutputSink(std::uint64_t expected, Progress progress);

    void Write(const void* data, std::size_t size) override;
    std::uint64_t Tell() override { return position_; }
    void Seek(std::uint64_t position) override { position_ = position; }

    // The file, once written; tells the page that the write is complete.
    std::vector<unsigned char>& Finish();

private:
    void Reserve(std::uint64_t bytes);

    std::vector<unsigned char> bytes_;
    std::uint64_t position_ = 0;
    std::uint64_t expected_;
    std::uint64_t reported_ = 0;
    Progress progress_;
};
