#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/web/BrowserInflater.h"
#include "app/web/WebOutputFile.h"
#include "app/web/WebPreview.h"
#include "convert/ConversionOptions.h"

namespace app::web {

// The page's own words for an output that outgrew the tab's memory: a limit of the browser,
// expected and told as such, where the desktop programs would have run out of the machine's.
inline constexpr char kOutputTooLarge[] =
    "変換後のファイルがブラウザのタブのメモリに収まりませんでした。";

// The converter as the page's worker drives it: one drop at a time, one file after the other,
// each read by the worker, inflated by the browser and converted here into memory. Converts
// the way the desktop's drop does, with the page's memory budget.
class WebConverter {
public:
    // Where a file met the page's memory budget, so that the page can say what would help.
    enum class Shortage {
        None,
        Document,  // the document itself (its payload, its pixels) does not fit
        Output,    // the document fits, its output did not: other choices may
    };

    // A file offered beside the Photoshop file: a swatch file, under the output's name.
    struct Companion {
        std::string name;
        std::string bytes;
    };

    // What one file's conversion leaves for the worker to pick up.
    struct Result {
        std::string outputName;  // the download's name, as the desktop would name the file
        std::string message;     // the failure's message; empty when converted
        std::string detail;      // what was wrong, in a few Japanese words; may be empty
        std::string notice;      // a message the user must read even when converted
        std::vector<unsigned char> output;  // the Photoshop file, when written into memory
        std::uint64_t fileLength = 0;       // its length, when written into a WebOutputFile
        std::vector<Companion> companions;  // its swatch files, when asked for; once converted
        WebPreview preview;                 // the merged image, when the file carries the composite
        Shortage shortage = Shortage::None;  // a failure for want of memory
    };

    // Told how far the output's write has come: the pixels of the layers written so far and
    // of them all, as the write starts, each time the count moves, and once more at the end.
    // (Bytes would not tell: with compression the file's length is known only at its end.)
    using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

    explicit WebConverter(Progress progress) : progress_(std::move(progress)) {}

    // A new drop: conversions that follow get `budgetBytes` of memory each, and output names
    // given in earlier drops are free again.
    void BeginDrop(std::uint64_t budgetBytes);

    // The payload size that the file's header declares, when it is a header the loader
    // accepts and the budget has room for that payload; 0 otherwise (the conversion then
    // refuses the file without a payload, as it would have anyway).
    std::uint32_t PayloadRoom(const unsigned char* file, std::size_t size);

    // Memory for the browser to inflate the payload into; see BrowserInflater.
    unsigned char* PayloadBuffer(std::uint32_t size) { return inflater_.Room(size); }

    // Converts the file `name` whose bytes are `file`, with the payload the browser
    // inflated into PayloadBuffer: `inflated` bytes of it, or negative when it refused the
    // stream. `options` as the desktop's. The output goes into `outputFile` when there is
    // one, else into memory within the budget. True when converted; either way Last() tells
    // the rest.
    bool Convert(const std::string& name, const unsigned char* file, std::size_t size,
                 double inflated, const convert::ConversionOptions& options = {},
                 WebOutputFile* outputFile = nullptr);

    const Result& Last() const { return last_; }

    // Frees what the last conversion left.
    void Release() { last_ = Result(); }

private:
    Progress progress_;
    std::uint64_t budgetBytes_ = 0;
    std::set<std::string> givenNames_;
    BrowserInflater inflater_;
    bool payloadRefused_ = false;  // the last PayloadRoom had no room for the payload
    Result last_;
};

}  // namespace app::web
