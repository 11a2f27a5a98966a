#include "convert/OrderedBatch.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <thread>

#include "convert/RecordedMessages.h"

namespace convert {

namespace {

bool BeginsWith(const std::string& text, const std::string& start) {
    return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}

std::size_t Root(std::vector<std::size_t>& parent, std::size_t index) {
    while (parent[index] != index) index = parent[index] = parent[parent[index]];
    return index;
}

}  // namespace

std::vector<std::size_t> OrderedBatch::Chains(const std::vector<std::string>& keys) {
    // In sorted order, every key that begins with another follows it, and those between
    // them begin with it too: a stack of the keys the current one may begin with finds every
    // pair, in n log n.
    std::vector<std::size_t> sorted(keys.size());
    std::iota(sorted.begin(), sorted.end(), std::size_t{0});
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<std::size_t> parent(keys.size());
    std::iota(parent.begin(), parent.end(), std::size_t{0});
    std::vector<std::size_t> prefixes;
    for (const std::size_t index : sorted) {
        while (!prefixes.empty() && !BeginsWith(keys[index], keys[prefixes.back()])) {
            prefixes.pop_back();
        }
        if (!prefixes.empty()) {
            const std::size_t a = Root(parent, index);
            const std::size_t b = Root(parent, prefixes.back());
            parent[std::max(a, b)] = std::min(a, b);
        }
        prefixes.push_back(index);
    }
    // Each chain is named after its first key.
    std::vector<std::size_t> chains(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) chains[i] = Root(parent, i);
    std::vector<std::size_t> first(keys.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) first[chains[i]] = std::min(first[chains[i]], i);
    for (std::size_t& chain : chains) chain = first[chain];
    return chains;
}

std::vector<bool> OrderedBatch::Run(const std::vector<std::string>& keys,
                                    const std::vector<Conversion>& conversions,
                                    IMessageSink& messages, const Turn& turn) {
    const std::size_t count = conversions.size();
    std::vector<bool> converted(count, false);
    if (jobs_ <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            if (turn) turn(i, true);
            // Alone already: a refusal for memory is final.
            converted[i] = conversions[i](messages) == Outcome::Converted;
            if (turn) turn(i, false);
        }
        return converted;
    }

    // The chains in the order of their first conversion, each in its own order.
    const std::vector<std::size_t> chainOf = Chains(keys);
    std::vector<std::vector<std::size_t>> chains;
    std::vector<std::size_t> slot(count, count);
    for (std::size_t i = 0; i < count; ++i) {
        if (slot[chainOf[i]] == count) {
            slot[chainOf[i]] = chains.size();
            chains.emplace_back();
        }
        chains[slot[chainOf[i]]].push_back(i);
    }

    std::mutex lock;
    std::condition_variable finished;  // a conversion ended: its messages, or room to start
    std::vector<RecordedMessages> recorded(count);
    std::vector<bool> done(count, false);
    std::size_t nextChain = 0;
    std::size_t running = 0;       // conversions under way
    std::size_t waitingAlone = 0;  // conversions waiting to run again alone
    bool alone = false;            // one runs alone now
    const auto work = [&] {
        for (;;) {
            std::size_t chain;
            {
                const std::lock_guard<std::mutex> guard(lock);
                if (nextChain == chains.size()) return;
                chain = nextChain++;
            }
            for (const std::size_t index : chains[chain]) {
                {
                    std::unique_lock<std::mutex> guard(lock);
                    finished.wait(guard, [&] { return waitingAlone == 0 && !alone; });
                    ++running;
                }
                Outcome outcome = conversions[index](recorded[index]);
                {
                    std::unique_lock<std::mutex> guard(lock);
                    --running;
                    if (outcome == Outcome::RetryAlone) {
                        ++waitingAlone;
                        finished.notify_all();
                        finished.wait(guard, [&] { return running == 0 && !alone; });
                        --waitingAlone;
                        alone = true;
                    }
                }
                const bool retried = outcome == Outcome::RetryAlone;
                if (retried) {
                    recorded[index].Clear();
                    outcome = conversions[index](recorded[index]);
                }
                {
                    const std::lock_guard<std::mutex> guard(lock);
                    if (retried) alone = false;
                    converted[index] = outcome == Outcome::Converted;
                    done[index] = true;
                }
                finished.notify_all();
            }
        }
    };
    const std::size_t threads =
        std::min<std::size_t>(static_cast<std::size_t>(jobs_), chains.size());
    std::vector<std::thread> workers;
    struct JoinAll {
        std::vector<std::thread>& threads;
        ~JoinAll() {
            for (std::thread& thread : threads) thread.join();
        }
    } joinAll{workers};
    for (std::size_t t = 0; t < threads; ++t) workers.emplace_back(work);

    // This thread only shows the messages, each file's once every file before it is done.
    for (std::size_t i = 0; i < count; ++i) {
        {
            std::unique_lock<std::mutex> guard(lock);
            finished.wait(guard, [&] { return done[i]; });
        }
        if (turn) turn(i, true);
        recorded[i].Replay(messages);
        if (turn) turn(i, false);
    }
    return converted;
}

}  // namespace convert
