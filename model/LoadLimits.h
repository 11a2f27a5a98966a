#pragma once

#include <cstdint>
#include <string>

namespace morva {

// What the caller of a load can never use. The load still reads the whole document, so that a
// damaged or full-colour one ends as such, but it allocates nothing for what the caller would
// refuse anyway: a file of a hundred bytes that declares a 65535-pixel page or a hundred
// thousand layers costs no more than its payload. Zero means no limit.
class LoadLimits {
public:
    std::int32_t pageSide = 0;  // the most pixels a page may have across or down
    std::uint64_t layers = 0;   // the most layers of all pages, plus two for each page

    // True when a page of width x height can never be used: its layers' stores are not charged.
    bool BeyondSide(std::int32_t width, std::int32_t height) const;
    // Counts `more` layers (a page counts two). False once the total is past the limit: what
    // is counted then is read, for the load's own failures, but not kept.
    bool CountLayers(std::uint64_t more);
    // Why the document can never be used for its layers: "40002 layers > 32767", or empty.
    std::string LayerReason() const;

    // The depth of a page that was not kept and stored three bytes per pixel; 0 for none.
    int droppedFullColorDepth = 0;

private:
    std::uint64_t counted_ = 0;
};

}  // namespace morva
