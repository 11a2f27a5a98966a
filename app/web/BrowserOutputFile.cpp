#include "app/web/BrowserOutputFile.h"

#include <emscripten.h>

#include <stdexcept>

namespace app::web {
namespace {

// clang-format off
EM_JS(int, OutputFileOpened, (), {
    return self.mrv2psdOutputFile ? 1 : 0;
});

// The bytes written, or -1 when the browser refused them (the disk or its quota full).
EM_JS(double, WriteOutputFile, (const void* data, double size, double position), {
    try {
        return self.mrv2psdOutputFile.write(HEAPU8.subarray(data, data + size), {at: position});
    } catch (error) {
        return -1;
    }
});
// clang-format on

}  // namespace

bool BrowserOutputFile::Opened() {
    return OutputFileOpened() != 0;
}

void BrowserOutputFile::Write(const void* data, std::size_t size, std::uint64_t position) {
    const double written =
        WriteOutputFile(data, static_cast<double>(size), static_cast<double>(position));
    if (written != static_cast<double>(size)) {
        throw std::runtime_error("the output file could not be written");
    }
}

}  // namespace app::web
