#pragma once

#include <cstddef>
#include <cstdint>

namespace app::web {

// A file outside the converter's memory that the output is written into as it is made (in the
// browser, the origin-private file system's synchronous access handle, which the worker opens
// for each file), so that an output larger than the tab's memory still converts.
class WebOutputFile {
public:
    virtual ~WebOutputFile() = default;

    // Puts `size` bytes at `position`, growing the file as needed; throws when it cannot.
    virtual void Write(const void* data, std::size_t size, std::uint64_t position) = 0;
};

}  // namespace app::web
