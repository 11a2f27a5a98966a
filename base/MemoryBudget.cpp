#include "base/MemoryBudget.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/WindowsApi.h"

namespace base {

namespace {

// Rounded up, so that a small request never reads as "0 MB".
std::string Megabytes(std::uint64_t bytes) {
    constexpr std::uint64_t kMB = 1000 * 1000;
    return std::to_string(bytes / kMB + (bytes % kMB != 0 ? 1 : 0)) + " MB";
}

// What all open accounts share. One lock guards it and every account's total.
struct SharedBudget {
    int open = 0;
    std::optional<std::uint64_t> limit;  // nullopt: the machine did not tell
    std::uint64_t charged = 0;
    std::optional<MemoryBudget::Machine> machine;  // what set the limit; nullopt: an override
};

std::mutex sharedLock;
SharedBudget shared;
std::optional<std::uint64_t> limitOverride;
thread_local MemoryBudget::Scope* current = nullptr;

// Of the system's available memory, half goes to this process (another program converting at
// the same moment sees the same free memory), less a quarter of that for everything the
// accounts do not see: the allocator's own overhead, small objects, the front end, and the
// rest of the system.
std::uint64_t SystemShare(std::uint64_t available) {
    const std::uint64_t half = available / 2;
    return half - half / 4;
}

// A control group's limit was set for what runs inside it, and the front end and whatever
// else runs there are in its usage already: its room goes to this process, less an eighth for
// the allocator's overhead and the small objects.
std::uint64_t GroupShare(std::uint64_t room) {
    return room - room / 8;
}

// True when the control group's room, not the system's memory, sets the shared limit.
bool GroupSetsTheLimit(const MemoryBudget::Machine& machine) {
    return machine.groupRoom &&
           (!machine.systemAvailable ||
            GroupShare(*machine.groupRoom) <= SystemShare(*machine.systemAvailable));
}

// The first number in the file, or nullopt when it cannot be read ("max" reads as nullopt).
std::optional<std::uint64_t> ReadNumber(const char* path) {
    std::ifstream file(path);
    unsigned long long value = 0;
    if (file >> value) return static_cast<std::uint64_t>(value);
    return std::nullopt;
}

// The sum of the counters named `keys` in a control group's memory.stat ("total_cache 8192"
// lines); 0 when the file cannot be read.
std::uint64_t SumOfStats(const std::string& path, std::initializer_list<const char*> keys) {
    std::ifstream file(path);
    std::string key;
    unsigned long long value = 0;
    std::uint64_t sum = 0;
    while (file >> key >> value) {
        for (const char* wanted : keys) {
            if (key == wanted) sum += value;
        }
    }
    return sum;
}

#ifdef __linux__
// "MemAvailable:   24114416 kB": the kernel's estimate of what can be allocated without
// swapping, page cache included.
std::optional<std::uint64_t> MemAvailable() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    unsigned long long kib = 0;
    std::string unit;
    while (meminfo >> key >> kib) {
        std::getline(meminfo, unit);
        if (key == "MemAvailable:") return static_cast<std::uint64_t>(kib) * 1024;
    }
    return std::nullopt;
}

#endif

// What the machine can give, read again only once a second has passed: a batch of small
// files would otherwise read /proc/meminfo and the control groups' files for each of them,
// which costs more than converting one, while what the machine can give changes over seconds.
// Called with sharedLock held.
constexpr std::chrono::seconds kMachineReadInterval{1};

MemoryBudget::Machine RecentMachineAvailable() {
    static MemoryBudget::Machine available;
    static std::optional<std::chrono::steady_clock::time_point> readAt;
    const auto now = std::chrono::steady_clock::now();
    if (!readAt || now - *readAt >= kMachineReadInterval) {
        available = MemoryBudget::MachineAvailable();
        readAt = now;
    }
    return available;
}

}  // namespace

MemoryBudget::Scope::Scope(Purpose purpose) : purpose_(purpose) {
    if (current != nullptr) return;
    const std::lock_guard<std::mutex> lock(sharedLock);
    if (shared.open == 0) {
        shared.charged = 0;
        shared.machine.reset();
        shared.limit = limitOverride;
        if (!shared.limit) {
            shared.machine = RecentMachineAvailable();
            shared.limit = SharedLimit(*shared.machine);
        }
    } else {
        inheritedLimit_ = true;
    }
    ++shared.open;
    current = this;
    opened_ = true;
}

MemoryBudget::Scope::~Scope() {
    if (!opened_) return;
    const std::lock_guard<std::mutex> lock(sharedLock);
    shared.charged -= std::min(shared.charged, charged_);
    if (--shared.open == 0) shared = SharedBudget();
    current = nullptr;
}

bool MemoryBudget::Scope::RefusedInCompany() const {
    const std::lock_guard<std::mutex> lock(sharedLock);
    return refusedInCompany_;
}

bool MemoryBudget::Scope::Refused() const {
    const std::lock_guard<std::mutex> lock(sharedLock);
    return refused_;
}

MemoryBudget::Join::Join(Scope* account) : previous_(current) {
    current = account;
}

MemoryBudget::Join::~Join() {
    current = previous_;
}

MemoryBudget::Scope* MemoryBudget::Current() {
    return current;
}

namespace {

// "7/8 of the 40 MB that the control group's memory limit leaves": where the shared limit came
// from, so that a user sees what to raise.
std::string LimitSource(const MemoryBudget::Machine& machine) {
    if (GroupSetsTheLimit(machine)) {
        return "7/8 of the " + Megabytes(*machine.groupRoom) +
               " that the control group's memory limit leaves";
    }
    return "3/8 of the " + Megabytes(machine.systemAvailable.value_or(0)) +
           " the system has available";
}

}  // namespace

MemoryBudget::Exceeded::Exceeded(std::uint64_t asked, std::uint64_t left, std::uint64_t taken,
                                 std::uint64_t limit, const Machine* machine)
    : Error("not enough memory: needs " + Megabytes(asked) + ", " + Megabytes(left) +
            " left (the file takes " + Megabytes(taken) + " or more, of " + Megabytes(limit) +
            " the conversions may share" + (machine ? ": " + LimitSource(*machine) : "") + ")") {}

MemoryBudget::LimitOverride::LimitOverride(std::uint64_t bytes) {
    const std::lock_guard<std::mutex> lock(sharedLock);
    previous_ = limitOverride;
    limitOverride = bytes;
}

MemoryBudget::LimitOverride::~LimitOverride() {
    const std::lock_guard<std::mutex> lock(sharedLock);
    limitOverride = previous_;
}

void MemoryBudget::Charge(std::uint64_t bytes) {
    Scope* account = current;
    if (account == nullptr) return;
    const std::lock_guard<std::mutex> lock(sharedLock);
    if (shared.limit) {
        // charged never exceeds the limit, so the subtraction cannot wrap.
        const std::uint64_t left = *shared.limit - shared.charged;
        if (bytes > left) {
            account->refused_ = true;
            account->refusedInCompany_ =
                account->refusedInCompany_ || shared.open > 1 || account->inheritedLimit_;
            throw Exceeded(bytes, left, account->charged_ + bytes, *shared.limit,
                           shared.machine ? &*shared.machine : nullptr);
        }
    }
    shared.charged += bytes;
    account->charged_ += bytes;
}

void MemoryBudget::ChargeForConversion(std::uint64_t bytes) {
    const Scope* account = current;
    if (account != nullptr && account->purpose_ == Purpose::Read) return;
    Charge(bytes);
}

std::uint64_t MemoryBudget::Charged() {
    const std::lock_guard<std::mutex> lock(sharedLock);
    return current != nullptr ? current->charged_ : 0;
}

std::optional<std::uint64_t> MemoryBudget::Limit() {
    const std::lock_guard<std::mutex> lock(sharedLock);
    return current != nullptr ? shared.limit : std::nullopt;
}

MemoryBudget::Machine MemoryBudget::MachineAvailable() {
    Machine machine;
#if defined(_WIN32)
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (::GlobalMemoryStatusEx(&status)) {
        // A 32-bit process runs out of address space long before the machine runs out of
        // memory.
        machine.systemAvailable =
            std::min<std::uint64_t>(status.ullAvailPhys, status.ullAvailVirtual);
    }
#elif defined(__linux__)
    machine.systemAvailable = MemAvailable();
    std::ifstream cgroupFile("/proc/self/cgroup");
    const std::string cgroups((std::istreambuf_iterator<char>(cgroupFile)),
                              std::istreambuf_iterator<char>());
    machine.groupRoom = ControlGroupRoom(cgroups, "/sys/fs/cgroup");
#endif
    return machine;
}

std::optional<std::uint64_t> MemoryBudget::SharedLimit(const Machine& machine) {
    if (GroupSetsTheLimit(machine)) return GroupShare(*machine.groupRoom);
    if (machine.systemAvailable) return SystemShare(*machine.systemAvailable);
    return std::nullopt;
}

// Inside a container the machine's memory is not the process's: its control group, or one above
// it, may allow far less. /proc/self/cgroup names the group: "0::/path" for version 2,
// "N:memory:/path" (the controller possibly among others) for version 1. Each level from the
// group up to the root may set a limit; a limit of "max" (or version 1's huge number) is none.
// Where the group's folder is not there (a container that mounts only its own group as the
// root), the root's files are the group's.
//
// A group's usage counts its page cache, which grows with every file read or written until it
// fills the limit, and which the kernel reclaims at once when the group needs memory: left in,
// a batch would be refused memory after a few files, by its own outputs. As the kernel's own
// estimate of available memory does, the file pages on the group's lists (memory.stat, over
// the group and those below it) count as room; shared memory and tmpfs files are not among
// them.
std::optional<std::uint64_t> MemoryBudget::ControlGroupRoom(const std::string& procSelfCgroup,
                                                            const std::string& cgroupRoot) {
    struct Version {
        std::string folder;  // below cgroupRoot
        const char* limitFile;
        const char* usageFile;
        const char* inactiveFile;  // the memory.stat counters of the page cache
        const char* activeFile;
    };
    std::vector<std::pair<Version, std::string>> groups;  // with the group's path
    std::istringstream lines(procSelfCgroup);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            groups.push_back(
                {{"", "memory.max", "memory.current", "inactive_file", "active_file"}, path});
            continue;
        }
        std::istringstream names(controllers);
        std::string name;
        while (std::getline(names, name, ',')) {
            if (name == "memory") {
                groups.push_back({{"/memory", "memory.limit_in_bytes", "memory.usage_in_bytes",
                                   "total_inactive_file", "total_active_file"},
                                  path});
            }
        }
    }
    constexpr std::uint64_t kNoLimit = std::uint64_t{1} << 62;
    std::optional<std::uint64_t> room;
    for (const auto& [version, path] : groups) {
        const std::string base = cgroupRoot + version.folder;
        std::error_code error;
        std::string group = path;
        if (!std::filesystem::is_directory(base + group, error)) group = "/";
        for (;;) {
            const std::string folder = base + (group == "/" ? std::string() : group) + "/";
            const std::optional<std::uint64_t> limit =
                ReadNumber((folder + version.limitFile).c_str());
            if (limit && *limit < kNoLimit) {
                const std::uint64_t usage =
                    ReadNumber((folder + version.usageFile).c_str()).value_or(0);
                const std::uint64_t cache =
                    SumOfStats(folder + "memory.stat", {version.inactiveFile, version.activeFile});
                const std::uint64_t used = usage - std::min(usage, cache);
                const std::uint64_t left = *limit > used ? *limit - used : 0;
                room = room ? std::min(*room, left) : left;
            }
            if (group == "/" || group.empty()) break;
            const std::size_t cut = group.find_last_of('/');
            group = cut == 0 || cut == std::string::npos ? std::string("/") : group.substr(0, cut);
        }
    }
    return room;
}

}  // namespace base
