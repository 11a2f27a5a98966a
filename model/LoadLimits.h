#pragma once

#include <cstdint>
#include <string>

#include "base/Error.h"

namespace morva {

// What the caller of a load can never use, refused as soon as the load meets it instead of
// after the whole document was read: a conversion sets the output format's limits, so that a
// file of a hundred bytes that declares a 65535-pixel page or a hundred thousand layers ends
// at once. Zero means no limit.
class LoadLimits {
public:
    // Thrown past a limit; Load returns BeyondLimits with what() as the reason.
    class Exceeded : public base::Error {
    public:
        using base::Error::Error;
    };

    std::int32_t pageSide = 0;  // the most pixels a page may have across or down
    std::uint64_t layers = 0;   // the most layers of all pages, plus two for each page

    // `what` names the side ("page width") in the reason.
    void CheckSide(const char* what, std::int32_t pixels) const;
    // Counts `more` layers (a page counts two), throwing once the total passes the limit.
    void CountLayers(std::uint64_t more);

private:
    std::uint64_t counted_ = 0;
};

}  // namespace morva
