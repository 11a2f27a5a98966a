#include "psd/RowRuns.h"

#include <algorithm>
#include <cstring>

#include "psd/ByteWords.h"

namespace psd {

namespace {

constexpr std::size_t kMaxPacket = 128;

// Literal packets as PackBits lays them out: a header byte before every 128 bytes, written as
// the bytes come.
class Literals {
public:
    explicit Literals(std::uint8_t* out) : out_(out) {}

    std::size_t Written() const { return written_; }
    bool Pending() const { return count_ > 0; }

    void Add(std::uint8_t value, std::size_t count) {
        while (count-- > 0) {
            if (count_ % kMaxPacket == 0) {
                Close();
                header_ = written_++;
            }
            out_[written_++] = value;
            ++count_;
        }
    }
    void Repeat(std::uint8_t value, std::size_t count) {
        Close();
        count_ = 0;
        out_[written_++] = static_cast<std::uint8_t>(257 - count);  // -(count - 1) as a byte
        out_[written_++] = value;
    }
    // Gives the open packet its header.
    void Close() {
        if (count_ % kMaxPacket != 0) {
            out_[header_] = static_cast<std::uint8_t>(count_ % kMaxPacket - 1);
        } else if (count_ > 0) {
            out_[header_] = static_cast<std::uint8_t>(kMaxPacket - 1);
        }
        count_ = 0;
    }

private:
    std::uint8_t* out_;
    std::size_t written_ = 0;
    std::size_t header_ = 0;
    std::size_t count_ = 0;  // literal bytes since the last repeat
};

}  // namespace

bool RowRuns::AddBytes(const std::uint8_t* bytes, std::size_t count, std::size_t most) {
    // Room for a run a byte: the loop below stores without asking.
    Run* runs = Reserve(count);
    std::size_t used = 0;
    std::size_t at = 0;
    while (at < count) {
        const std::uint8_t value = bytes[at];
        const std::size_t end = words::RunEnd(bytes, at, count);
        for (; end - at > kLongestRun; at += kLongestRun) {
            runs[used++] = Run{static_cast<std::uint16_t>(kLongestRun), value, false};
        }
        runs[used++] = Run{static_cast<std::uint16_t>(end - at), value, false};
        if (used > most) return false;
        at = end;
    }
    size_ += used;
    return true;
}

RowRuns::Run* RowRuns::Reserve(std::size_t count) {
    if (capacity_ - size_ < count) {
        const std::size_t capacity = std::max(2 * capacity_, size_ + count);
        auto runs = std::make_unique<Run[]>(capacity);
        std::copy(runs_.get(), runs_.get() + size_, runs.get());
        runs_ = std::move(runs);
        capacity_ = capacity;
    }
    return runs_.get() + size_;
}

void RowRuns::AddRun(std::uint8_t value, std::size_t count) {
    Add(value, count, false);
}

void RowRuns::AddFixed(std::uint8_t value, std::size_t count) {
    Add(value, count, true);
}

void RowRuns::Add(std::uint8_t value, std::size_t count, bool fixed) {
    while (count > 0) {
        const std::size_t length = count < kLongestRun ? count : kLongestRun;
        *Reserve(1) = Run{static_cast<std::uint16_t>(length), value, fixed};
        ++size_;
        count -= length;
    }
}

// Each run of equal mapped bytes (neighbouring runs that map to one byte are one run), 128
// bytes at a time, becomes a repeat packet when it has three bytes or more, or two at the
// start of a packet; shorter ones join the literal packet.
std::size_t RowRuns::Encode(std::size_t row, const std::uint8_t* table, std::uint8_t* out) const {
    Literals packets(out);
    const std::size_t count = rowEnds_[row];
    for (std::size_t i = row > 0 ? rowEnds_[row - 1] : 0; i < count;) {
        const Run& first = runs_[i];
        const std::uint8_t value = first.fixed || !table ? first.value : table[first.value];
        std::size_t length = first.length;
        for (++i; i < count; ++i) {
            const Run& next = runs_[i];
            if ((next.fixed || !table ? next.value : table[next.value]) != value) break;
            length += next.length;
        }
        while (length > 0) {
            const std::size_t run = length < kMaxPacket ? length : kMaxPacket;
            if (run >= 3 || (run == 2 && !packets.Pending())) {
                packets.Repeat(value, run);
            } else {
                packets.Add(value, run);
            }
            length -= run;
        }
    }
    packets.Close();
    return packets.Written();
}

}  // namespace psd
