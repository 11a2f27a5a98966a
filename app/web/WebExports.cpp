// The functions the page's worker calls (see worker.js): a thin C face over WebConverter.
// Sizes travel as doubles, which hold every size a 32-bit address space has.

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/web/BrowserOutputFile.h"
#include "app/web/WebConverter.h"
#include "convert/ConversionOptions.h"
#include "convert/Messages.h"
#include "convert/OutputChoiceTable.h"
#include "convert/OutputPath.h"

namespace app::web {
namespace {

// clang-format off
EM_JS(void, ReportWriteProgress, (double written, double length), {
    if (self.mrv2psdWriteProgress) self.mrv2psdWriteProgress(written, length);
});
// clang-format on

WebConverter converter([](std::uint64_t written, std::uint64_t length) {
    ReportWriteProgress(static_cast<double>(written), static_cast<double>(length));
});
std::string convertedText;
}  // namespace
}  // namespace app::web

extern "C" {

EMSCRIPTEN_KEEPALIVE void mrv2psd_begin_drop(double budgetBytes) {
    app::web::converter.BeginDrop(static_cast<std::uint64_t>(budgetBytes));
}

EMSCRIPTEN_KEEPALIVE int mrv2psd_is_mrv(const char* name) {
    return convert::HasMrvExtension(name, convert::PathCodePage::Utf8) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE double mrv2psd_payload_room(const unsigned char* file, std::size_t size) {
    return app::web::converter.PayloadRoom(file, size);
}

EMSCRIPTEN_KEEPALIVE unsigned char* mrv2psd_payload_buffer(double size) {
    return app::web::converter.PayloadBuffer(static_cast<std::uint32_t>(size));
}

// `words`: the check boxes' states in the command line's words, separated by blanks, each a
// box's value ("rle") or its "no-" form; what is not named is off, as with --plain. The output
// goes into the file the worker opened for it, when it could open one, else into memory.
EMSCRIPTEN_KEEPALIVE int mrv2psd_convert(const char* name, const unsigned char* file,
                                         std::size_t size, double inflated, const char* words) {
    convert::ConversionOptions options;
    std::string_view rest = words;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find(' '), rest.size());
        const std::string_view word = rest.substr(0, end);
        // A box the converter does not know is the page's mistake: nothing is converted.
        if (!word.empty() && !convert::ApplyOptionWord(options, word)) return -1;
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    app::web::BrowserOutputFile outputFile;
    return app::web::converter.Convert(
               name, file, size, inflated, options,
               app::web::BrowserOutputFile::Opened() ? &outputFile : nullptr)
               ? 1
               : 0;
}

EMSCRIPTEN_KEEPALIVE const char* mrv2psd_output_name() {
    return app::web::converter.Last().outputName.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* mrv2psd_message() {
    return app::web::converter.Last().message.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* mrv2psd_detail() {
    return app::web::converter.Last().detail.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* mrv2psd_notice() {
    return app::web::converter.Last().notice.c_str();
}

// Whether the last file failed for want of memory: 0 no, 1 the document does not fit, 2 its
// output did not (other choices may make it fit).
EMSCRIPTEN_KEEPALIVE int mrv2psd_memory_shortage() {
    return static_cast<int>(app::web::converter.Last().shortage);
}

EMSCRIPTEN_KEEPALIVE const unsigned char* mrv2psd_output_data() {
    return app::web::converter.Last().output.data();
}

EMSCRIPTEN_KEEPALIVE double mrv2psd_output_size() {
    return static_cast<double>(app::web::converter.Last().output.size());
}

// The output's length when it went into the worker's file; 0 when it is in memory.
EMSCRIPTEN_KEEPALIVE double mrv2psd_file_length() {
    return static_cast<double>(app::web::converter.Last().fileLength);
}

// The files offered beside the output (its swatch files), each with its name.
EMSCRIPTEN_KEEPALIVE int mrv2psd_companion_count() {
    return static_cast<int>(app::web::converter.Last().companions.size());
}

EMSCRIPTEN_KEEPALIVE const char* mrv2psd_companion_name(int index) {
    return app::web::converter.Last().companions.at(static_cast<std::size_t>(index)).name.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* mrv2psd_companion_data(int index) {
    return app::web::converter.Last().companions.at(static_cast<std::size_t>(index)).bytes.data();
}

EMSCRIPTEN_KEEPALIVE double mrv2psd_companion_size(int index) {
    return static_cast<double>(
        app::web::converter.Last().companions.at(static_cast<std::size_t>(index)).bytes.size());
}

// The merged image as RGBA rows, when the file carries the composite; 0 x 0 otherwise.
EMSCRIPTEN_KEEPALIVE const unsigned char* mrv2psd_preview_data() {
    return app::web::converter.Last().preview.Rgba().data();
}

EMSCRIPTEN_KEEPALIVE int mrv2psd_preview_width() {
    return app::web::converter.Last().preview.Width();
}

EMSCRIPTEN_KEEPALIVE int mrv2psd_preview_height() {
    return app::web::converter.Last().preview.Height();
}

EMSCRIPTEN_KEEPALIVE void mrv2psd_release() {
    app::web::converter.Release();
}

EMSCRIPTEN_KEEPALIVE const char* mrv2psd_load_failed_text() {
    return convert::kLoadFailed;
}

EMSCRIPTEN_KEEPALIVE const char* mrv2psd_converted_text(int count) {
    char text[128];
    std::snprintf(text, sizeof text, convert::kConvertedFormat, count);
    app::web::convertedText = text;
    return app::web::convertedText.c_str();
}

}  // extern "C"
