#include "optimize/working_set_trimmer.h"

#include <windows.h>
#include <psapi.h>

#include <cstdint>
#include <ctime>
#include <vector>

#include "app/ini_file.h"
#include "base/handle.h"
#include "monitor/processes/privilege.h"

namespace {

class RealTrimSystem final : public TrimSystem {
public:
    bool AvailablePhysicalMemory(uint64_t& bytes) override {
        MEMORYSTATUSEX status = {};
        status.dwLength = sizeof(status);
        if (!::GlobalMemoryStatusEx(&status)) return false;
        bytes = status.ullAvailPhys;
        return true;
    }

    bool EnumerateProcessIds(uint32_t* ids, uint32_t capacity, uint32_t& bytesReturned) override {
        static_assert(sizeof(DWORD) == sizeof(uint32_t), "process ids are 32-bit");
        DWORD returned = 0;
        if (!::EnumProcesses(reinterpret_cast<DWORD*>(ids), static_cast<DWORD>(capacity * sizeof(DWORD)), &returned))
            return false;
        bytesReturned = returned;
        return true;
    }

    bool EnableDebugPrivilege() override { return ::EnableDebugPrivilege(); }

    void EmptyProcessWorkingSet(uint32_t processId) override {
        base::UniqueHandle process(::OpenProcess(PROCESS_SET_QUOTA, FALSE, processId));
        if (!process) return;
        // (SIZE_T)-1 for both limits asks Windows to empty the working set; a refusal is ignored.
        ::SetProcessWorkingSetSize(process.Get(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
    }
};

}  // namespace

TrimSystem& WindowsTrimSystem() {
    static RealTrimSystem system;
    return system;
}

CWorkingSetTrimmer& CWorkingSetTrimmer::GetInstance() {
    static CWorkingSetTrimmer instance;
    return instance;
}

CWorkingSetTrimmer::~CWorkingSetTrimmer() {
    const std::lock_guard<std::mutex> hold(callbackLock_);
    callback_ = nullptr;
    userData_ = nullptr;
}

void CWorkingSetTrimmer::SetProgressCallback(TrimProgressCallback callback, void* userData) {
    const std::lock_guard<std::mutex> hold(callbackLock_);
    callback_ = callback;
    userData_ = userData;
}

bool CWorkingSetTrimmer::HasProgressCallback() const {
    const std::lock_guard<std::mutex> hold(callbackLock_);
    return callback_ != nullptr;
}

void CWorkingSetTrimmer::Report(bool reportProgress, int32_t total, int32_t done) const {
    if (!reportProgress) return;
    TrimProgressCallback callback = nullptr;
    void* userData = nullptr;
    {
        const std::lock_guard<std::mutex> hold(callbackLock_);
        callback = callback_;
        userData = userData_;
    }
    if (!callback) return;
    TrimProgress progress;
    progress.total = total;
    progress.done = done;
    callback(progress, userData);
}

uint64_t CWorkingSetTrimmer::Trim(bool reportProgress) { return Trim(reportProgress, WindowsTrimSystem()); }

uint64_t CWorkingSetTrimmer::Trim(bool reportProgress, TrimSystem& system) {
    return Trim(reportProgress, system, nullptr);
}

uint64_t CWorkingSetTrimmer::Trim(bool reportProgress, TrimSystem& system, const std::atomic<bool>* stop) {
    int32_t total = 0;
    int32_t done = 0;
    uint64_t freed = 0;

    uint64_t before = 0;
    const bool haveBefore = system.AvailablePhysicalMemory(before);

    std::vector<uint32_t> ids(kMaxProcessIds, 0);
    uint32_t bytesReturned = 0;
    bool measure = true;
    if (system.EnumerateProcessIds(ids.data(), kMaxProcessIds, bytesReturned)) {
        if (!system.EnableDebugPrivilege()) {
            // Without the privilege nothing is trimmed, and no rise is claimed for this run.
            measure = false;
        } else {
            // Never trust the reported size beyond the buffer that was handed out.
            uint32_t count = bytesReturned / static_cast<uint32_t>(sizeof(uint32_t));
            if (count > kMaxProcessIds) count = kMaxProcessIds;
            total = static_cast<int32_t>(count);
            Report(reportProgress, total, done);
            for (uint32_t i = 0; i < count; ++i) {
                if (stop && stop->load()) break;
                system.EmptyProcessWorkingSet(ids[i]);
                ++done;
                Report(reportProgress, total, done);
            }
        }
    }

    if (measure) {
        uint64_t after = 0;
        // A memory status that could not be read gives no measurable rise.
        if (haveBefore && system.AvailablePhysicalMemory(after) && after > before) freed = after - before;
    }

    Report(reportProgress, total, done);
    return freed;
}

std::optional<int> CWorkingSetTrimmer::ProgressPercent(int total, int done) noexcept {
    if (total <= 0 || done <= 0) return std::nullopt;
    // 100 / total rounded to the nearest whole step, halves up; above 200 processes it is 0.
    const int factor = static_cast<int>(100.0 / total + 0.5);
    if (factor <= 0) return std::nullopt;
    const int64_t value = static_cast<int64_t>(done) * factor;
    return value > 100 ? 100 : static_cast<int>(value);
}

uint64_t CWorkingSetTrimmer::RecordFreedMemory(uint64_t added, uint64_t latest, bool writeZeroLatest) {
    return RecordFreedMemory(VellumIniPath(), static_cast<int64_t>(::_time64(nullptr)), added, latest, writeZeroLatest);
}

uint64_t CWorkingSetTrimmer::RecordFreedMemory(const std::wstring& iniPath, int64_t now, uint64_t added,
                                               uint64_t latest, bool writeZeroLatest) {
    const CIniFile ini(iniPath);
    const int64_t stored = ini.ReadInt64(vellum::kFreeMemSection, vellum::kFreeSizeKey);
    // A freed total can never be negative; a negative text is damage and restarts the count at 0
    // instead of wrapping to an absurd amount.
    const uint64_t oldTotal = stored > 0 ? static_cast<uint64_t>(stored) : 0;
    // The file keeps signed 64-bit numbers: a total past the largest one would be written as a
    // negative text, read back as damage and restart the count at 0. It stops at the largest
    // instead (some 8 EB, never reached by real speed-ups), and so does the latest amount.
    constexpr uint64_t kLargestStored = static_cast<uint64_t>(INT64_MAX);
    const uint64_t newTotal = added > kLargestStored - oldTotal ? kLargestStored : oldTotal + added;
    const uint64_t latestStored = latest > kLargestStored ? kLargestStored : latest;

    ini.WriteInt64(vellum::kFreeMemSection, vellum::kFreeSizeKey, static_cast<int64_t>(newTotal));
    ini.WriteInt64(vellum::kFreeMemSection, vellum::kFreeTimeKey, now);
    if (latest != 0 || writeZeroLatest) {
        ini.WriteInt64(vellum::kFreeMemSection, vellum::kLastFreeSizeKey, static_cast<int64_t>(latestStored));
    }
    return newTotal;
}
