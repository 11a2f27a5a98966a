/*
 * Lists the files of one set in the order they were added, and deletes them on destruction unless
 * the set was kept. Add comes before a file takes its name, then Named or Forget. Keep empties the
 * list the destructor walks.
 */
#include "base/CompanionFiles.h"

#include <cstdio>

#include "base/NamedTemporaries.h"

namespace base {

CompanionFiles::~CompanionFiles() {
    // The first file last: while it is listed, the set is not kept by anyone.
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
        if (entry->slot != NamedTemporaries::kNoSlot) {
            NamedTemporaries::RemoveListed(entry->slot);
        } else {
            std::remove(entry->path.c_str());
        }
    }
}

void CompanionFiles::Keep() {
    if (entries_.empty()) return;
    NamedTemporaries::Keep(entries_.front().slot);
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
        NamedTemporaries::Remove(entry->slot);
    }
    // Otherwise the destructor would delete the files just kept.
    entries_.clear();
    ids_.clear();
}

int CompanionFiles::Add(int folderFd, const std::string& name, const std::string& path, int fd) {
    // Read before the push, so the first file passes kNoSlot and later ones the front entry's
    // slot.
    const int leader = entries_.empty() ? NamedTemporaries::kNoSlot : entries_.front().slot;
    entries_.push_back({NamedTemporaries::AddCommitted(folderFd, name, fd, leader), path});
    ids_.push_back(nextEntry_);
    return nextEntry_++;
}

void CompanionFiles::Named() {
    if (!entries_.empty()) NamedTemporaries::CheckEnding(entries_.back().slot);
}

// Positions shift but ids do not: after forgetting 1 of 0, 1, 2, id 2 sits at position 1. An
// unknown id changes nothing.
void CompanionFiles::Forget(int entry) {
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        if (ids_[i] != entry) continue;
        NamedTemporaries::Remove(entries_[i].slot);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
        ids_.erase(ids_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

}  // namespace base
