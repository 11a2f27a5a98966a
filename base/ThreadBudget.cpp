/*
 * Shares the processors, read once, among conversions by counting the live Busy objects in one
 * atomic.
 */
#include "base/ThreadBudget.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace base {

namespace {
// Conversions of this process under way, on any thread.
std::atomic<unsigned> busy{0};
}  // namespace

unsigned ThreadBudget::Processors() {
    static const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    return processors;
}

ThreadBudget::Busy::Busy() {
    ++busy;
}

ThreadBudget::Busy::~Busy() {
    --busy;
}

std::size_t ThreadBudget::Producers() {
    // With no Busy alive, max keeps the unsigned subtraction from wrapping.
    const unsigned others = std::max(1u, busy.load()) - 1;
    if (others + 1 >= Processors()) return 0;
    // On 4 processors with busy at 2, others is 1 and 3 producers may start; with busy at 4 the
    // check above gives 0.
    return std::min<std::size_t>(Processors() - others, kMaxProducers);
}

}  // namespace base
