#pragma once

#include <cstddef>

namespace base {

// How many threads the process runs, and why: decided here, started and joined through
// ThreadGroup, and never needed (a thread the system refuses only means less help).
//
// The threads, and who starts them:
// - The calling thread (the command line's main thread, the dialog's, the page's worker) runs
//   a drop. With one job, or a single file, it converts the files itself, one after the other.
// - A batch of several files with jobs above 1 (convert::OrderedBatch) converts on workers, as
//   many as jobs but no more than the files that may convert at once; the calling thread only
//   shows each file's messages in turn and mostly waits.
// - A conversion of a document with some megabytes of channel data (convert::ConvertDocument)
//   writes through a pipeline (psd::PipelinedLayerSource) whose producers make the layers
//   while the conversion's own thread writes what they made. Making the layers (the palette
//   lookup) and writing them take about equal parts of a large document's time, and the
//   writer mostly waits for the producers, so they get the cores: Producers() says how many.
// - While a payload of many megabytes is inflated (Linux), one thread (base::PageFaulter)
//   faults its pages in ahead of the inflater, on a machine of two processors or more.
//
// The budget: the machine's processors, read once. A conversion keeps a core busy from its
// start to its end (Busy). Its pipeline gets a producer for every core that no other
// conversion keeps busy, its own core included, up to kMaxProducers; but none while the others
// leave it only its own core, where more threads would just add their hand-over to the work.
//
// On a machine of n processors, then: `-j 1` converting a large document runs the calling
// thread and min(n, 8) producers (3 threads on 2 cores). `-j N` with N files or more runs the
// calling thread and N workers; a conversion gets producers only if fewer than n - 1 others
// are under way when it starts writing (on 2 cores with `-j 2`: one that starts writing once
// the other has ended, with 2 producers).
class ThreadBudget {
public:
    // Past a few producers, the writer's one thread is what the conversion waits for.
    static constexpr std::size_t kMaxProducers = 8;

    // The processors of the machine (1 when the system does not tell). The system reads them
    // from a file: once per process, not per document.
    static unsigned Processors();

    // While it lives, one conversion of the process is under way, on any thread.
    class Busy {
    public:
        Busy();
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
    };

    // The pipeline producers a conversion under way (its Busy alive) may start now: 0 when it
    // writes on its own thread alone.
    static std::size_t Producers();
};

}  // namespace base
