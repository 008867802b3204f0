#include "monitor/perf/collector.h"

#include <new>

#include "monitor/perf/registry_source.h"
#include "monitor/perf/synth_source.h"

namespace {

constexpr wchar_t kTotalInstance[] = L"_total";
constexpr wchar_t kIdleInstance[] = L"Idle";

// Wine has no counter providers: it answers the performance-data query with a block without
// objects, after loading the print spooler's provider and the libraries that one needs (tens of
// milliseconds of the start, holding the loader). There the process list serves at once.
bool PerformanceDataIsAlwaysEmpty() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

}  // namespace

CPerfDataCollector::CPerfDataCollector() { slots_.fill(-1); }

CPerfDataCollector::~CPerfDataCollector() = default;

HRESULT CPerfDataCollector::InitNamesAndProcessors(std::unique_ptr<CPerfCounterNames> names, uint32_t processorCount) {
    if (names) names_ = std::move(names);
    if (!names_) {
        names_ = CPerfCounterNames::LoadFromRegistry();
        if (!names_) return E_FAIL;
    }
    if (processorCount == 0) {
        SYSTEM_INFO info = {};
        ::GetSystemInfo(&info);
        processorCount = info.dwNumberOfProcessors;
    }
    processorCount_ = processorCount;
    return S_OK;
}

HRESULT CPerfDataCollector::Init() {
    const HRESULT hr = InitNamesAndProcessors(nullptr, 0);
    if (FAILED(hr)) return hr;
    if (source_) return S_OK;

    // The registry's block is preferred; where it carries no process object (the counters are
    // disabled, or Wine's empty block) the process list is used instead.
    bool registry = false;
    if (!PerformanceDataIsAlwaysEmpty()) {
        source_ = std::make_unique<CPerfRegistrySource>();
        const LONG status = QueryBlock();
        registry = status == ERROR_SUCCESS && block_ && PerfBlockHasProcessObject(block_, blockSize_);
    }
    if (!registry) source_ = std::make_unique<CPerfSynthSource>();
    block_ = nullptr;  // the probe's block is no sample
    return S_OK;
}

HRESULT CPerfDataCollector::Init(std::unique_ptr<IPerfDataSource> source, std::unique_ptr<CPerfCounterNames> names,
                                 uint32_t processorCount) {
    const HRESULT hr = InitNamesAndProcessors(std::move(names), processorCount);
    if (FAILED(hr)) return hr;
    source_ = std::move(source);
    return S_OK;
}

int CPerfDataCollector::Uninit() {
    buffer_.reset();
    bufferSize_ = 0;
    blockSize_ = 0;
    lent_ = false;
    block_ = nullptr;
    records_.clear();
    names_.reset();
    idle_.reset();
    total_.reset();
    source_.reset();
    return 0;
}

void CPerfDataCollector::UpdateMemoryUsage() {
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof(status);
    // A failed call or a zero total keeps the last figure rather than dividing by zero.
    if (!::GlobalMemoryStatusEx(&status) || status.ullTotalPhys == 0) return;
    memoryUsage_ = 100.0 - static_cast<double>(status.ullAvailPhys) * 100.0 / static_cast<double>(status.ullTotalPhys);
}

void CPerfDataCollector::PagesDeleter::operator()(uint8_t* pages) const noexcept {
    if (pages) ::VirtualFree(pages, 0, MEM_RELEASE);
}

bool CPerfDataCollector::AllocateBuffer(DWORD size) {
    buffer_.reset();  // the old one goes first, so the two are never held together
    buffer_.reset(static_cast<uint8_t*>(::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)));
    bufferSize_ = buffer_ ? size : 0;
    return static_cast<bool>(buffer_);
}

LONG CPerfDataCollector::QueryBlock() {
    blockSize_ = 0;
    block_ = nullptr;

    const uint8_t* lent = nullptr;
    DWORD lentSize = 0;
    const LONG lendStatus = source_->Lend(&lent, &lentSize);
    lent_ = lendStatus != ERROR_CALL_NOT_IMPLEMENTED;
    if (lent_) {
        // The source keeps its block itself; a buffer left from an earlier source is not needed.
        buffer_.reset();
        bufferSize_ = 0;
        if (lendStatus == ERROR_SUCCESS && lent) {
            block_ = lent;
            blockSize_ = lentSize;
        }
        return lendStatus == ERROR_SUCCESS && !lent ? ERROR_INVALID_DATA : lendStatus;
    }

    if (buffer_ && bufferSize_ < wantedSize_) {
        buffer_.reset();
        bufferSize_ = 0;
    }
    if (!buffer_ && !AllocateBuffer(wantedSize_)) return ERROR_NOT_ENOUGH_MEMORY;

    DWORD size = bufferSize_;
    LONG status = source_->Query(buffer_.get(), &size);
    while (status == ERROR_MORE_DATA) {
        if (wantedSize_ > kMaxBufferSize / 2) break;  // larger than any real block: give up on this sample
        wantedSize_ *= 2;
        if (!AllocateBuffer(wantedSize_)) return ERROR_NOT_ENOUGH_MEMORY;
        size = bufferSize_;
        status = source_->Query(buffer_.get(), &size);
    }
    if (status == ERROR_SUCCESS) {
        block_ = buffer_.get();
        blockSize_ = size < bufferSize_ ? size : bufferSize_;
    }
    return status;
}

int CPerfDataCollector::Refresh() {
    UpdateMemoryUsage();
    lastSample_ = PerfSampleInfo();
    lastSample_.sequence = ++sampleSequence_;
    if (!source_ || !names_) return 0;

    lastSample_.queryStatus = QueryBlock();
    if (!buffer_ && !lent_) {
        lastSample_.result = PerfSampleResult::kNoBuffer;
        return 0;
    }
    if (lastSample_.queryStatus != ERROR_SUCCESS) {
        // The buffer holds no valid block: keep the figures of the last good sample.
        lastSample_.result = PerfSampleResult::kQueryFailed;
        return 0;
    }
    lastSample_.blockSize = blockSize_;
    Walk(block_, blockSize_);
    return 0;
}

std::unique_ptr<CProcessPerfRecord> CPerfDataCollector::ObtainRecord(const PerfInstanceSample& sample,
                                                                     const PerfObjectTimes& times) {
    if (!sample.processId) return nullptr;
    std::unique_ptr<CProcessPerfRecord> record;
    const auto existing = records_.find(*sample.processId);
    if (existing != records_.end()) {
        // Reused so the process keeps its previous counters (and the path and category set by others).
        record = std::move(existing->second);
        records_.erase(existing);
    }
    if (!record) record.reset(new (std::nothrow) CProcessPerfRecord(processorCount_));
    if (!record || !record->UpdateFromInstance(sample, times)) return nullptr;
    return record;
}

void CPerfDataCollector::Walk(const uint8_t* data, size_t size) {
    const PerfObjectView object = WalkFirstPerfObject(data, size);
    lastSample_.blockStatus = object.status;
    lastSample_.damaged = object.damaged;
    if (object.status != PerfBlockStatus::kOk) {
        lastSample_.result = PerfSampleResult::kNotWalked;
        return;
    }
    lastSample_.result = PerfSampleResult::kWalked;
    slots_ =
        ResolvePerfSlots(object, slotCache_, [this](uint32_t titleIndex) { return names_->SlotForIndex(titleIndex); });

    const PerfObjectTimes times{object.perfTime, object.perfFreq};
    PerfRecordMap fresh;
    double sum = 0.0;
    CProcessPerfRecord* idleEntry = nullptr;
    for (const PerfInstanceView& instance : object.instances) {
        PerfInstanceSample sample;
        if (!ReadPerfInstance(data, size, object, slots_, instance, sample)) {
            ++lastSample_.instancesSkipped;
            lastSample_.damaged = true;
            continue;
        }
        // "_Total" and "Idle" are the platform's own instances only with the id no process has (0,
        // or none at all): a program named "_Total.exe" or "Idle.exe" is an ordinary process.
        const bool systemInstance = !sample.processId || *sample.processId == 0;
        if (systemInstance && PerfNamesEqual(sample.name, kTotalInstance)) {
            if (!total_) total_.reset(new (std::nothrow) CProcessPerfRecord(processorCount_));
            if (total_) total_->UpdateFromInstance(sample, times);
            continue;
        }
        if (std::unique_ptr<CProcessPerfRecord> record = ObtainRecord(sample, times)) {
            CProcessPerfRecord* const kept = record.get();
            const int32_t id = kept->GetProcessId();
            std::unique_ptr<CProcessPerfRecord>& entry = fresh[id];
            // A repeated id replaces the earlier record; never keep a pointer to the replaced one.
            if (entry && entry.get() == idleEntry) idleEntry = nullptr;
            entry = std::move(record);
            if (id != 0) {
                sum += kept->GetCpuPercent();
            } else {
                idleEntry = kept;
            }
        }
        if (systemInstance && PerfNamesEqual(sample.name, kIdleInstance)) {
            // A rate needs two samples: the idle record's first one gives none.
            idleRated_ = idle_ != nullptr;
            if (!idle_) idle_.reset(new (std::nothrow) CProcessPerfRecord(processorCount_));
            if (idle_) idle_->UpdateFromInstance(sample, times);
        }
    }
    if (idleEntry) idleEntry->SetCpuPercent(100.0 - sum);
    // Records left in the old map belong to processes that ended (or whose update failed).
    records_ = std::move(fresh);
}

double CPerfDataCollector::GetCpuUsage() const noexcept { return idle_ ? 100.0 - idle_->GetCpuPercent() : 0.0; }

uint64_t CPerfDataCollector::GetTotalDiskIo() const noexcept { return total_ ? total_->GetDiskIoRate() : 0; }

PerfRecordRefMap CPerfDataCollector::GetRecordRefs() const {
    PerfRecordRefMap refs;
    for (const auto& entry : records_) refs.emplace(entry.first, entry.second.get());
    return refs;
}

bool CPerfDataCollector::GetLastBlock(const uint8_t*& data, size_t& size) const noexcept {
    if (!block_) return false;
    data = block_;
    size = blockSize_;
    return true;
}
