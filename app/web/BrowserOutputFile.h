#pragma once

#include <cstddef>
#include <cstdint>

#include "app/web/WebOutputFile.h"

namespace app::web {

// The output file the worker has opened for the file being converted (worker.js: a
// synchronous access handle of the origin-private file system), written from here without
// waiting, as the writer makes the bytes.
class BrowserOutputFile final : public WebOutputFile {
public:
    // Whether the worker has opened one for this file; without, the output goes to memory.
    static bool Opened();

    void Write(const void* data, std::size_t size, std::uint64_t position) override;
};

}  // namespace app::web
