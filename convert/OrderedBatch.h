#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace convert {

class IMessageSink;

// Runs the conversions of one batch on several threads while the user sees exactly what a run
// of one after the other shows: every message in the order of the files, each file's own in
// its own order.
//
// Output names are chosen when a conversion gets there and taken only when it ends, so two
// conversions after the same name must not overlap: the first's output has to exist when the
// second looks. Each conversion has a key, its output's name before any number is added
// ("folder/pic" for "folder/pic.psd"); conversions whose keys could give the same name (one
// key begins with the other, as "pic" and "pic (0)" do) run one after the other, in order.
//
// The conversions that run at once share one memory budget, so one may be refused memory that
// it would get alone. Such a conversion says so (RetryAlone); it then waits until every other
// conversion has ended, none starting meanwhile, and runs again alone, its first messages
// forgotten: the batch converts and tells exactly what a run one after the other does.
//
// The workers are threads the system may refuse: the batch runs on those it gets, and with
// none, one after the other on the calling thread, telling the same.
class OrderedBatch {
public:
    enum class Outcome {
        Converted,
        Failed,
        RetryAlone,  // failed for want of memory that conversions beside it held
    };

    // Converts with the messages it shows. Must not throw.
    using Conversion = std::function<Outcome(IMessageSink& messages)>;

    // Called on the calling thread at each conversion's turn in order, `starting` before its
    // messages and again after them: live around the conversion when they run one after the
    // other, around the replay of its messages otherwise.
    using Turn = std::function<void(std::size_t index, bool starting)>;

    // At most `jobs` conversions at a time (1 or less: one after the other on this thread).
    explicit OrderedBatch(int jobs) : jobs_(jobs) {}

    // Runs conversions[i] (keyed keys[i]; both of one length) and shows their messages through
    // `messages` on this thread in order. Returns whether each converted.
    std::vector<bool> Run(const std::vector<std::string>& keys,
                          const std::vector<Conversion>& conversions, IMessageSink& messages,
                          const Turn& turn = nullptr);

    // The chains the keys fall into: for each key, the number of its chain (the index of the
    // chain's first key). The conversions of one chain run one after the other.
    static std::vector<std::size_t> Chains(const std::vector<std::string>& keys);

private:
    class Schedule;

    int jobs_;
};

}  // namespace convert
