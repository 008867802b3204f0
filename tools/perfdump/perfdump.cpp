// perfdump: a console view of what the performance collector sees.
//   perfdump [--samples N] [--interval MS]   live samples (default 2 samples, 1000 ms apart)
//   perfdump --block FILE [--block FILE ...] walks recorded blocks, one sample per file
//   perfdump --save FILE                     writes the raw block of one live sample
//   perfdump --trim                          empties all working sets, printing the progress
// --processors N sets the processor count used for CPU figures (default: this machine's).
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/handle.h"
#include "base/strings.h"
#include "monitor/perf/collector.h"
#include "monitor/format/quantity_format.h"
#include "optimize/working_set_trimmer.h"

namespace {

// Console output as UTF-16; redirected output as UTF-8.
void Print(const std::wstring& text, DWORD stream = STD_OUTPUT_HANDLE) {
    // GetStdHandle gives null when the process has no such stream, and then the text is dropped
    // without an error, so callers need not check anything.
    const HANDLE out = ::GetStdHandle(stream);
    if (!out || out == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    DWORD written = 0;
    // GetConsoleMode succeeds only on a console handle, so its success, not the mode it returns,
    // picks the branch. WriteConsoleW fails on a file or pipe, which is why redirected output
    // takes the WriteFile path below.
    if (::GetConsoleMode(out, &mode)) {
        ::WriteConsoleW(out, text.c_str(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    const std::string utf8 = base::WideToUtf8(text);
    ::WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

void PrintError(const std::wstring& text) { Print(text, STD_ERROR_HANDLE); }

void PrintUsage() {
    PrintError(
        L"usage: perfdump [--samples N] [--interval MS] [--processors N]\n"
        L"       perfdump --block FILE [--block FILE ...] [--processors N]\n"
        L"       perfdump --save FILE\n"
        L"       perfdump --trim\n");
}

// Used by SampleText for a block that was not walked. kOk leaves the switch and reaches the last
// return; there is no default, so an enumerator added later without a case would also read as
// "ok".
const wchar_t* BlockStatusText(PerfBlockStatus status) {
    switch (status) {
        case PerfBlockStatus::kNoBlock:
            return L"not a performance data block";
        case PerfBlockStatus::kNoObject:
            return L"no readable object";
        case PerfBlockStatus::kObjectDamaged:
            return L"object header or counter definitions damaged";
        case PerfBlockStatus::kOk:
            break;
    }
    return L"ok";
}

// Each failed result returns from inside the switch; only kWalked gets past it, so the block size
// and the skipped instances are reported just for a block that was really walked.
std::wstring SampleText(const PerfSampleInfo& sample) {
    switch (sample.result) {
        case PerfSampleResult::kNotTaken:
            return L"no sample taken";
        case PerfSampleResult::kNoBuffer:
            return L"no sample: the query buffer could not be allocated";
        case PerfSampleResult::kQueryFailed:
            return base::FormatW(L"no sample: the query failed with error %ld; figures kept", sample.queryStatus);
        case PerfSampleResult::kNotWalked:
            return base::FormatW(L"block not walked (%ls); figures kept", BlockStatusText(sample.blockStatus));
        case PerfSampleResult::kWalked:
            break;
    }
    if (!sample.damaged) return base::FormatW(L"block of %u bytes walked", sample.blockSize);
    return base::FormatW(L"block of %u bytes walked; damaged part ignored (%u instances skipped)", sample.blockSize,
                         sample.instancesSkipped);
}

void PrintRecords(const CPerfDataCollector& collector) {
    Print(base::FormatW(L"%8ls  %-32ls %8ls %12ls %14ls  %ls\n", L"PID", L"Name", L"CPU", L"Working set", L"bytes",
                        L"Disk I/O"));
    // One string serves as the output buffer for all rows; FormatByteSizeCompact fills it anew
    // before each row is printed.
    std::wstring size;
    // The records map is ordered by process id.
    for (const auto& entry : collector.GetRecords()) {
        const CProcessPerfRecord& record = *entry.second;
        FormatByteSizeCompact(record.GetWorkingSet(), size);
        // The working set is printed twice, rounded for reading and as the exact byte count, where
        // I64u needs a 64-bit argument. The name column pads to 32 characters but does not cut, so
        // a longer name pushes the rest of its row to the right.
        Print(base::FormatW(L"%8d  %-32ls %7.1f%% %12ls %14I64u  %ls\n", record.GetProcessId(),
                            record.GetName().c_str(), record.GetCpuPercent(), size.c_str(), record.GetWorkingSet(),
                            FormatDiskIoRate(record.GetDiskIoRate()).c_str()));
    }
}

void PrintMachine(const CPerfDataCollector& collector) {
    Print(base::FormatW(L"CPU usage: %.1f%%  Memory usage: %.1f%%  Processes: %d  Disk I/O: %ls\n",
                        collector.GetCpuUsage(), collector.GetMemoryUsage(), collector.GetProcessCount(),
                        FormatDiskIoRate(collector.GetTotalDiskIo()).c_str()));
    Print(base::FormatW(L"Source: %ls; %ls; processors: %u\n", PerfSourceKindName(collector.GetSourceKind()),
                        SampleText(collector.GetLastSample()).c_str(), collector.GetProcessorCount()));
}

// Takes a whole decimal number or nothing: "12" gives 12, while "12x" stops at the x and is
// refused. A null text is allowed, since wmain passes null when an option is the last argument.
// value may be overwritten even when the result is false.
bool ParseNumber(const wchar_t* text, unsigned long& value) {
    if (!text || !*text) return false;
    wchar_t* end = nullptr;
    value = std::wcstoul(text, &end, 10);
    // wcstoul accepts a minus sign and wraps the number, so "-1" would come out as 4294967295; the
    // check on the first character refuses it.
    return *end == L'\0' && text[0] != L'-';
}

// Reads the whole file or fails. An empty file counts as a success with no bytes.
bool ReadFileBytes(const std::wstring& path, std::vector<uint8_t>& bytes) {
    base::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER size = {};
    // The size is checked before the buffer is made, so a huge file is refused without allocating
    // for it. A file of exactly kMaxBufferSize bytes still passes.
    if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 ||
        size.QuadPart > CPerfDataCollector::kMaxBufferSize) {
        return false;
    }
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    // An empty buffer skips the read. A read that ends short of the size taken above is a failure,
    // so a partly read block never reaches the collector.
    if (!bytes.empty() && (!::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                           read != bytes.size())) {
        return false;
    }
    return true;
}

// Replaces an existing file of that name and shares it with no one while writing. Success means
// that the full size was written, not just that WriteFile returned true.
bool WriteFileBytes(const std::wstring& path, const uint8_t* data, size_t size) {
    base::UniqueFile file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    return ::WriteFile(file.Get(), data, static_cast<DWORD>(size), &written, nullptr) && written == size;
}

int RunLive(unsigned long samples, unsigned long interval) {
    CPerfDataCollector collector;
    if (FAILED(collector.Init())) {
        PrintError(L"perfdump: the collector could not be initialised\n");
        return 1;
    }
    for (unsigned long i = 0; i < samples; ++i) {
        // The pause comes between samples, not before the first or after the last: the default of
        // 2 samples at 1000 ms waits once.
        if (i > 0) ::Sleep(interval);
        collector.Refresh();
        Print(base::FormatW(L"Sample %lu of %lu\n", i + 1, samples));
        PrintRecords(collector);
        PrintMachine(collector);
        Print(L"\n");
    }
    collector.Uninit();
    return 0;
}

// Feeds the files to one collector in command-line order, so a block that cannot be walked is
// shown with the figures kept from before it. processors is 0 when the option was not given.
int RunBlocks(const std::vector<std::wstring>& files, unsigned long processors) {
    auto owned = std::make_unique<CPerfRecordedSource>();
    // Taken before the move into Init, which leaves owned empty; SetBlock needs this pointer for
    // every file.
    CPerfRecordedSource* const source = owned.get();
    CPerfDataCollector collector;
    if (FAILED(collector.Init(std::move(owned), nullptr, processors))) {
        PrintError(L"perfdump: the collector could not be initialised\n");
        return 1;
    }
    int result = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        std::vector<uint8_t> bytes;
        if (!ReadFileBytes(files[i], bytes)) {
            PrintError(base::FormatW(L"perfdump: cannot read %ls\n", files[i].c_str()));
            // An unreadable file does not stop the run: the remaining blocks are still printed,
            // and the exit code tells that something was missed.
            result = 1;
            continue;
        }
        // The block has to be in place before Refresh, which would otherwise query the source with
        // the previous file's block. bytes is moved from here and made anew on the next turn.
        source->SetBlock(std::move(bytes));
        collector.Refresh();
        Print(base::FormatW(L"Block %ls\n", files[i].c_str()));
        PrintRecords(collector);
        PrintMachine(collector);
        Print(L"\n");
    }
    collector.Uninit();
    return result;
}

int RunSave(const std::wstring& path) {
    CPerfDataCollector collector;
    if (FAILED(collector.Init())) {
        PrintError(L"perfdump: the collector could not be initialised\n");
        return 1;
    }
    collector.Refresh();
    const uint8_t* data = nullptr;
    size_t size = 0;
    // Without a block there is nothing to write, and the sample's own text explains why, such as
    // the error code of a failed query.
    if (!collector.GetLastBlock(data, size)) {
        PrintError(base::FormatW(L"perfdump: no block: %ls\n", SampleText(collector.GetLastSample()).c_str()));
        return 1;
    }
    if (!WriteFileBytes(path, data, size)) {
        PrintError(base::FormatW(L"perfdump: cannot write %ls\n", path.c_str()));
        return 1;
    }
    Print(base::FormatW(L"Saved %Iu bytes from the %ls source to %ls\n", size,
                        PerfSourceKindName(collector.GetSourceKind()), path.c_str()));
    return 0;
}

// Matches the trimmer's callback type. The second argument is the context given at registration,
// which RunTrim sets to null, so it is ignored.
void PrintTrimProgress(const TrimProgress& progress, void*) {
    // The percentage is optional: when the trimmer has no value for these counts, the line says so
    // instead of showing a made-up 0.
    const std::optional<int> percent = CWorkingSetTrimmer::ProgressPercent(progress.total, progress.done);
    if (percent) {
        Print(base::FormatW(L"Progress: %d of %d, value %d\n", progress.done, progress.total, *percent));
    } else {
        Print(base::FormatW(L"Progress: %d of %d, no value\n", progress.done, progress.total));
    }
}

int RunTrim() {
    CWorkingSetTrimmer& trimmer = CWorkingSetTrimmer::GetInstance();
    // Registered before Trim, so that progress is printed while it runs, and cleared afterwards
    // because the trimmer is a shared instance that this function does not own.
    trimmer.SetProgressCallback(&PrintTrimProgress, nullptr);
    const uint64_t freed = trimmer.Trim(true);
    trimmer.SetProgressCallback(nullptr, nullptr);
    std::wstring text;
    FormatByteSize(freed, text);
    Print(base::FormatW(L"Freed: %I64u bytes (%ls)\n", freed, text.c_str()));
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    unsigned long samples = 2;
    unsigned long interval = 1000;
    // 0 stands for "not given"; the option itself refuses 0, so the two cannot be confused.
    unsigned long processors = 0;
    std::vector<std::wstring> blocks;
    std::wstring savePath;
    bool trim = false;
    bool live = false;

    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        // Null when the option is the last argument. Both ParseNumber and the tests below refuse
        // null, so a missing value ends in the usage text.
        const wchar_t* value = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long number = 0;
        if (arg == L"--samples" && ParseNumber(value, number) && number > 0) {
            samples = number;
            live = true;
            ++i;
        } else if (arg == L"--interval" && ParseNumber(value, number)) {
            interval = number;
            live = true;
            ++i;
        } else if (arg == L"--processors" && ParseNumber(value, number) && number > 0) {
            processors = number;
            ++i;
        } else if (arg == L"--block" && value) {
            blocks.emplace_back(value);
            ++i;
        } else if (arg == L"--save" && value && savePath.empty()) {
            // A second --save fails the savePath.empty() test above and ends in the usage text,
            // whereas --block may be repeated and collects its files in order.
            savePath = value;
            ++i;
        } else if (arg == L"--trim") {
            trim = true;
        } else {
            // Reached by unknown options and also by known ones with a bad value: "--samples 0"
            // parses but fails its number > 0 test, matches no later branch and lands here.
            PrintUsage();
            return 2;
        }
    }
    // Counts the kinds of run asked for. "--samples 5 --interval 200" is one, as both only set
    // live; "--save FILE --trim" is two and refused. With no arguments the count is 0 and the last
    // line runs the live default.
    const int modes = (live ? 1 : 0) + (blocks.empty() ? 0 : 1) + (savePath.empty() ? 0 : 1) + (trim ? 1 : 0);
    if (modes > 1 || (processors != 0 && blocks.empty())) {
        PrintUsage();
        return 2;
    }
    if (!blocks.empty()) return RunBlocks(blocks, processors);
    if (!savePath.empty()) return RunSave(savePath);
    if (trim) return RunTrim();
    return RunLive(samples, interval);
}
