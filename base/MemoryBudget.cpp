#include "base/MemoryBudget.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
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
};

std::mutex sharedLock;
SharedBudget shared;
std::optional<std::uint64_t> limitOverride;
thread_local MemoryBudget::Scope* current = nullptr;

// Half of what the machine can give goes to this process: another program converting at the
// same moment sees the same free memory.
constexpr std::uint64_t kProcessShareDivisor = 2;

// Of that share a quarter stays for everything the account does not see: the allocator's own
// overhead, small objects, the front end, and the rest of the system.
std::uint64_t LessMargin(std::uint64_t available) {
    return available - available / 4;
}

// The first number in the file, or nullopt when it cannot be read ("max" reads as nullopt).
std::optional<std::uint64_t> ReadNumber(const char* path) {
    std::ifstream file(path);
    unsigned long long value = 0;
    if (file >> value) return static_cast<std::uint64_t>(value);
    return std::nullopt;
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

std::optional<std::uint64_t> RecentMachineAvailable() {
    static std::optional<std::uint64_t> available;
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
        shared.limit = limitOverride;
        if (!shared.limit) {
            const std::optional<std::uint64_t> available = RecentMachineAvailable();
            if (available) shared.limit = LessMargin(*available / kProcessShareDivisor);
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

MemoryBudget::Exceeded::Exceeded(std::uint64_t asked, std::uint64_t left)
    : Error("not enough memory: needs " + Megabytes(asked) + ", " + Megabytes(left) + " left") {}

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
            throw Exceeded(bytes, left);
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

std::optional<std::uint64_t> MemoryBudget::MachineAvailable() {
#if defined(_WIN32)
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status)) return std::nullopt;
    // A 32-bit process runs out of address space long before the machine runs out of memory.
    return std::min<std::uint64_t>(status.ullAvailPhys, status.ullAvailVirtual);
#elif defined(__linux__)
    std::optional<std::uint64_t> available = MemAvailable();
    std::ifstream cgroupFile("/proc/self/cgroup");
    const std::string cgroups((std::istreambuf_iterator<char>(cgroupFile)),
                              std::istreambuf_iterator<char>());
    const std::optional<std::uint64_t> room = ControlGroupRoom(cgroups, "/sys/fs/cgroup");
    if (room) available = available ? std::min(*available, *room) : *room;
    return available;
#else
    return std::nullopt;
#endif
}

// Inside a container the machine's memory is not the process's: its control group, or one above
// it, may allow far less. /proc/self/cgroup names the group: "0::/path" for version 2,
// "N:memory:/path" (the controller possibly among others) for version 1. Each level from the
// group up to the root may set a limit; a limit of "max" (or version 1's huge number) is none.
// Where the group's folder is not there (a container that mounts only its own group as the
// root), the root's files are the group's.
std::optional<std::uint64_t> MemoryBudget::ControlGroupRoom(const std::string& procSelfCgroup,
                                                            const std::string& cgroupRoot) {
    struct Version {
        std::string folder;  // below cgroupRoot
        const char* limitFile;
        const char* usageFile;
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
            groups.push_back({{"", "memory.max", "memory.current"}, path});
            continue;
        }
        std::istringstream names(controllers);
        std::string name;
        while (std::getline(names, name, ',')) {
            if (name == "memory") {
                groups.push_back(
                    {{"/memory", "memory.limit_in_bytes", "memory.usage_in_bytes"}, path});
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
                const std::uint64_t used =
                    ReadNumber((folder + version.usageFile).c_str()).value_or(0);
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
