#pragma once

#include <cstdint>
#include <istream>
#include <vector>

#include "reader/IInflater.h"

namespace app::web {

// The payload as the browser inflated it, before the conversion began: the browser inflates
// only asynchronously, which a conversion cannot wait for. The worker asks for the room the
// header declares (Room), has the browser inflate into it and tells how many bytes came out
// (Delivered); the loader then takes the payload from here instead of inflating the stream,
// with the same checks as every inflater: the budget, the declared size, the damage.
class BrowserInflater final : public morva::reader::IInflater {
public:
    // Makes room for `size` bytes and forgets any earlier payload. Null when there is no
    // memory for it.
    unsigned char* Room(std::uint32_t size);

    // `count` is how many bytes the browser inflated the stream to (more than the room holds
    // counts as room + 1), or negative when it found the stream damaged or cut short.
    void Delivered(double count);

    // Forgets the payload, leaving the room's memory to the conversion.
    void Clear();

    // The stream is not read: the browser has read it.
    bool Inflate(std::istream& compressed, std::uint32_t payloadSize,
                 base::LargeBytes& payload) const override;

private:
    mutable base::LargeBytes room_;
    double delivered_ = -1;
};

}  // namespace app::web
