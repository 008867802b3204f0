#include "monitor/format/quantity_format.h"

#include "base/strings.h"

namespace {

// Indexed by the number of divisions by 1024; every non-zero value is divided at least once.
constexpr const wchar_t* kUnitSuffixes[] = {L"B", L"KB", L"MB", L"GB", L"TB", L"PB", L"EB", L"ZB", L"YB"};

struct Reduced {
    uint64_t whole = 0;
    double fraction = 0.0;  // of the last division only; earlier remainders are dropped
    unsigned divisions = 0;
};

// Divides by 1024 until the quotient is at most 1024, so 1024 stays in the lower unit.
Reduced Reduce(uint64_t bytes) {
    Reduced result;
    uint64_t value = bytes;
    for (;;) {
        const uint64_t quotient = value / 1024;
        result.fraction = static_cast<double>(value % 1024) / 1024.0;
        result.whole = quotient;
        ++result.divisions;
        value = quotient;
        if (quotient <= 1024) break;
    }
    return result;
}

// One rounded decimal; a tenth that rounds up to 10 carries into the whole part.
std::wstring OneDecimal(uint64_t whole, double fraction) {
    int digit = static_cast<int>(fraction * 10.0 + 0.5);
    if (digit >= 10) {
        ++whole;
        digit = 0;
    }
    return base::FormatW(L"%I64u.%01d", static_cast<unsigned long long>(whole), digit);
}

}  // namespace

void FormatByteSize(uint64_t bytes, std::wstring& out) {
    if (bytes == 0) {
        out = L"0KB";
        return;
    }
    const Reduced r = Reduce(bytes);
    if (r.fraction > 0.094) {
        out = OneDecimal(r.whole, r.fraction);
    } else {
        // Small fractions keep two decimals (1.05MB) so they do not read as a round number.
        uint64_t whole = r.whole;
        int digits = static_cast<int>(r.fraction * 100.0 + 0.5);
        if (digits >= 100) {
            ++whole;
            digits = 0;
        }
        out = base::FormatW(L"%I64u.%02d", static_cast<unsigned long long>(whole), digits);
    }
    out += kUnitSuffixes[r.divisions];
}

void FormatByteSizeCompact(uint64_t bytes, std::wstring& out) {
    if (bytes == 0) {
        out = L"0KB";
        return;
    }
    const Reduced r = Reduce(bytes);
    if (r.divisions == 1) {
        out = base::FormatW(L"%I64u", static_cast<unsigned long long>(r.whole));
    } else {
        out = OneDecimal(r.whole, r.fraction);
    }
    out += kUnitSuffixes[r.divisions];
}

std::wstring FormatCpuPercent(double percent) {
    if (!(percent >= 0.0 && percent <= 100.0)) return std::wstring();
    return base::FormatW(L"%d%%", static_cast<int>(percent));
}

std::wstring FormatDiskIoRate(uint64_t rate) {
    return base::FormatW(L"%I64u Times/s", static_cast<unsigned long long>(rate));
}
