#include "convert/OrderedBatch.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <utility>

#include "base/ThreadGroup.h"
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

// The conversions of each chain (numbered as Chains does), the chains in the order of their
// first conversion.
std::vector<std::vector<std::size_t>> ChainsInOrder(const std::vector<std::size_t>& chainOf) {
    std::vector<std::vector<std::size_t>> chains;
    std::vector<std::size_t> slot(chainOf.size(), chainOf.size());
    for (std::size_t i = 0; i < chainOf.size(); ++i) {
        if (slot[chainOf[i]] == chainOf.size()) {
            slot[chainOf[i]] = chains.size();
            chains.emplace_back();
        }
        chains[slot[chainOf[i]]].push_back(i);
    }
    return chains;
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

// What the workers and the calling thread share, behind one lock: the chains yet to take,
// what each conversion told, which have ended, and who may run beside whom.
class OrderedBatch::Schedule {
public:
    Schedule(const std::vector<Conversion>& conversions,
             std::vector<std::vector<std::size_t>> chains)
        : conversions_(conversions),
          chains_(std::move(chains)),
          recorded_(conversions.size()),
          done_(conversions.size(), false),
          converted_(conversions.size(), false) {}

    std::size_t Chains() const { return chains_.size(); }

    // A worker: chain after chain, each conversion of a chain in its order, until none is left.
    void Work() {
        std::size_t chain = 0;
        while (TakeChain(chain)) {
            for (const std::size_t index : chains_[chain]) Convert(index);
        }
    }

    // On the calling thread: shows conversion `index`'s messages once it has ended.
    void Show(std::size_t index, IMessageSink& messages, const Turn& turn) {
        {
            std::unique_lock<std::mutex> guard(lock_);
            changed_.wait(guard, [&] { return done_[index]; });
        }
        if (turn) turn(index, true);
        recorded_[index].Replay(messages);
        if (turn) turn(index, false);
    }

    // Once every worker has ended.
    const std::vector<bool>& Converted() const { return converted_; }

private:
    bool TakeChain(std::size_t& chain) {
        const std::lock_guard<std::mutex> guard(lock_);
        if (nextChain_ == chains_.size()) return false;
        chain = nextChain_++;
        return true;
    }

    void Convert(std::size_t index) {
        EnterBesideOthers();
        Outcome outcome = conversions_[index](recorded_[index]);
        const bool alone = outcome == Outcome::RetryAlone;
        if (alone) {
            WaitToRunAlone();
            recorded_[index].Clear();
            outcome = conversions_[index](recorded_[index]);
        }
        End(index, outcome, alone);
    }

    // Waits while a conversion runs alone or waits to.
    void EnterBesideOthers() {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [&] { return waitingAlone_ == 0 && !alone_; });
        ++running_;
    }

    // Leaves the conversions beside each other and waits until every other has ended: none
    // starts meanwhile.
    void WaitToRunAlone() {
        std::unique_lock<std::mutex> guard(lock_);
        --running_;
        ++waitingAlone_;
        changed_.notify_all();
        changed_.wait(guard, [&] { return running_ == 0 && !alone_; });
        --waitingAlone_;
        alone_ = true;
    }

    void End(std::size_t index, Outcome outcome, bool alone) {
        {
            const std::lock_guard<std::mutex> guard(lock_);
            if (alone) {
                alone_ = false;
            } else {
                --running_;
            }
            converted_[index] = outcome == Outcome::Converted;
            done_[index] = true;
        }
        changed_.notify_all();
    }

    const std::vector<Conversion>& conversions_;
    const std::vector<std::vector<std::size_t>> chains_;
    std::mutex lock_;
    std::condition_variable changed_;  // a conversion ended: its messages, or room to start
    std::vector<RecordedMessages> recorded_;
    std::vector<bool> done_;
    std::vector<bool> converted_;
    std::size_t nextChain_ = 0;
    std::size_t running_ = 0;       // conversions under way beside each other
    std::size_t waitingAlone_ = 0;  // conversions waiting to run again alone
    bool alone_ = false;            // one runs alone now
};

std::vector<bool> OrderedBatch::Run(const std::vector<std::string>& keys,
                                    const std::vector<Conversion>& conversions,
                                    IMessageSink& messages, const Turn& turn) {
    if (jobs_ > 1 && conversions.size() > 1) {
        Schedule schedule(conversions, ChainsInOrder(Chains(keys)));
        base::ThreadGroup workers;
        const std::size_t wanted =
            std::min<std::size_t>(static_cast<std::size_t>(jobs_), schedule.Chains());
        // Once the system refuses a thread, the next would fare no better.
        while (workers.Size() < wanted && workers.Start([&schedule] { schedule.Work(); })) {
        }
        if (workers.Size() > 0) {
            // This thread only shows the messages, each file's once every file before it is
            // done.
            for (std::size_t i = 0; i < conversions.size(); ++i) schedule.Show(i, messages, turn);
            workers.Join();
            return schedule.Converted();
        }
    }
    std::vector<bool> converted(conversions.size(), false);
    for (std::size_t i = 0; i < conversions.size(); ++i) {
        if (turn) turn(i, true);
        // Alone already: a refusal for memory is final.
        converted[i] = conversions[i](messages) == Outcome::Converted;
        if (turn) turn(i, false);
    }
    return converted;
}

}  // namespace convert
