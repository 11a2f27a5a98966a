// Buffers of many megabytes: whole huge pages, filled while a second thread faults them in.

#include <gtest/gtest.h>

#include <cstdint>

#include "base/LargeBuffer.h"
#include "base/PageFaulter.h"
#include "base/ThreadGroup.h"

namespace {

TEST(LargeBuffer, LargeBuffersStartOnAHugePageAndSmallOnesWork) {
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{100}, base::kHugePageThreshold - 1, base::kHugePageThreshold,
          std::size_t{4} << 20, (std::size_t{16} << 20) + 12345}) {
        base::LargeBytes bytes;
        base::SizeForFilling(bytes, size);
        ASSERT_EQ(bytes.size(), size);
#ifdef __linux__
        if (size >= base::kHugePageThreshold) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes.data()) % (std::size_t{2} << 20), 0u)
                << size;
        }
#endif
        for (std::size_t i = 0; i < size; i += 4096) bytes[i] = static_cast<unsigned char>(i >> 12);
        base::SizeForFilling(bytes, size / 2);
        EXPECT_EQ(bytes.size(), size / 2);
    }
}

// What the filler writes is what the buffer holds, whatever the faulting thread did meanwhile
// or when no thread was to be had, and the faulter stops when it goes, finished or not.
TEST(LargeBuffer, AFaultedBufferHoldsWhatItsFillerWrote) {
    const struct {
        std::size_t size;
        bool thread;
    } cases[] = {{std::size_t{40} << 20, true},
                 {(std::size_t{64} << 20) + 777, true},
                 {std::size_t{40} << 20, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << (c.thread ? "" : " without a thread"));
        const base::ThreadGroup::StartOverride threads([&c](std::size_t) { return c.thread; });
        const std::size_t size = c.size;
        base::LargeBytes bytes;
        base::SizeForFilling(bytes, size);
        {
            const base::PageFaulter faulter(bytes.data(), bytes.size());
            for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 7);
        }
        for (std::size_t i = 0; i < size; ++i) {
            ASSERT_EQ(bytes[i], static_cast<unsigned char>(i * 7)) << i;
        }
        const base::PageFaulter stoppedAtOnce(bytes.data(), bytes.size());
    }
}

}  // namespace
