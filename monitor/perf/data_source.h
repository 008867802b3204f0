// Where the collector's performance data blocks come from: the interface, and a source that serves
// blocks held in memory (recorded files, tests).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

enum class PerfSourceKind {
    kNone,
    kRegistry,     // HKEY_PERFORMANCE_DATA
    kSynthesized,  // built from the process list of NtQuerySystemInformation
    kRecorded,     // blocks handed over in memory
};

const wchar_t* PerfSourceKindName(PerfSourceKind kind) noexcept;

class IPerfDataSource {
public:
    virtual ~IPerfDataSource() = default;

    // Writes one data block with the process object first, with the conventions of
    // RegQueryValueExW: ERROR_SUCCESS and *size = the block's length; ERROR_MORE_DATA when the
    // buffer of *size bytes is too small; any other code when no block can be had.
    virtual LONG Query(BYTE* buffer, DWORD* size) = 0;

    // A source that builds its block in memory of its own lends it instead of copying it into a
    // caller's buffer: on ERROR_SUCCESS *data and *size describe the block, which stays valid until
    // the source's next call. ERROR_CALL_NOT_IMPLEMENTED when the source only writes into a
    // caller's buffer; any other code when no block can be had.
    virtual LONG Lend(const uint8_t** data, DWORD* size) {
        (void)data;
        (void)size;
        return ERROR_CALL_NOT_IMPLEMENTED;
    }

    virtual PerfSourceKind Kind() const noexcept = 0;
};

// Serves the block last handed over, or the error set in its place, to every query.
class CPerfRecordedSource final : public IPerfDataSource {
public:
    void SetBlock(std::vector<uint8_t> block) {
        block_ = std::move(block);
        error_ = ERROR_SUCCESS;
    }
    void SetError(LONG error) noexcept { error_ = error; }
    // How many queries were made, and how many of them answered ERROR_MORE_DATA.
    int QueryCount() const noexcept { return queries_; }
    int MoreDataCount() const noexcept { return moreData_; }

    LONG Query(BYTE* buffer, DWORD* size) override;
    PerfSourceKind Kind() const noexcept override { return PerfSourceKind::kRecorded; }

private:
    std::vector<uint8_t> block_;
    LONG error_ = ERROR_FILE_NOT_FOUND;
    int queries_ = 0;
    int moreData_ = 0;
};
