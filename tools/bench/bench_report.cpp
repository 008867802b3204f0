/*
 * Turns measured figures into text and the finished rows into a Markdown table, written as UTF-8
 * to a file or a standard stream. Figures become strings before they enter a row, so a row holds
 * only text, and a figure without runs reads "not measured". That phrase is also what the check
 * for failed rows searches for, so its wording must stay the same here and in whatever fills the
 * rows.
 */
#include "bench_report.h"

#include <windows.h>

#include "base/strings.h"

namespace bench {

namespace {

void Write(DWORD stream, const std::wstring& text) {
    const HANDLE out = ::GetStdHandle(stream);
    // A process without this stream can get a null handle; the text is then dropped.
    if (!out || out == INVALID_HANDLE_VALUE) return;
    const std::string utf8 = base::WideToUtf8(text);
    DWORD written = 0;
    ::WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

std::wstring Cell(const std::wstring& text) {
    std::wstring cell;
    for (wchar_t c : text) {
        // A bare bar would end the cell and a line break would end the row, so both are replaced.
        if (c == L'|') {
            cell += L"\\|";
        } else if (c == L'\n') {
            cell += L"<br>";
        } else {
            cell += c;
        }
    }
    return cell.empty() ? L"—" : cell;
}

std::wstring Number(double value) {
    // 9.1 becomes 9.10, 12 becomes 12.0 and 123.4 becomes 123.
    if (value >= 100) return base::FormatW(L"%.0f", value);
    if (value >= 10) return base::FormatW(L"%.1f", value);
    return base::FormatW(L"%.2f", value);
}

}  // namespace

std::wstring TimeText(const Figure& figure) {
    if (!figure.valid()) return L"not measured";
    return base::FormatW(L"%ls ms (%ls–%ls, %u runs)", Number(figure.median).c_str(), Number(figure.min).c_str(),
                         Number(figure.max).c_str(), static_cast<unsigned>(figure.runs));
}

std::wstring RatioText(const Figure& figure) {
    if (!figure.valid()) return L"not measured";
    return base::FormatW(L"%.2f× (%.2f–%.2f)", figure.median, figure.min, figure.max);
}

std::wstring PercentText(const Figure& figure) {
    if (!figure.valid()) return L"not measured";
    // The values are percentages already, so they are not multiplied by 100.
    return base::FormatW(L"%.2f %% (%.2f–%.2f %%)", figure.median, figure.min, figure.max);
}

std::wstring MegabyteText(const Figure& figure) {
    if (!figure.valid()) return L"not measured";
    constexpr double kMb = 1024.0 * 1024.0;
    return base::FormatW(L"%.1f MB (%.1f–%.1f MB)", figure.median / kMb, figure.min / kMb, figure.max / kMb);
}

bool Report::Print(const std::wstring& path) const {
    std::wstring text =
        L"| Figure | Processes | Data source | Measured: median (min–max) | Baseline, same run: median "
        L"(min–max) | Ratio: median (min–max) | Goal | Verdict |\n"
        L"|---|---|---|---|---|---|---|---|\n";
    for (const Row& row : rows_) {
        text += L"| " + Cell(row.figure) + L" | " + Cell(row.processes) + L" | " + Cell(row.source) + L" | " +
                Cell(row.measured) + L" | " + Cell(row.baseline) + L" | " + Cell(row.ratio) + L" | " + Cell(row.goal) +
                L" | " + Cell(row.verdict) + L" |\n";
    }
    if (!notes_.empty()) {
        text += L"\n";
        for (const std::wstring& note : notes_) text += L"- " + note + L"\n";
    }
    // The result tells only about the file; printing to standard output returns true in every
    // case.
    if (path.empty()) {
        Write(STD_OUTPUT_HANDLE, text);
        return true;
    }
    const std::string utf8 = base::WideToUtf8(text);
    // An existing file is emptied as it opens, so a write that fails does not leave the old table
    // behind.
    const HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = ::WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) != FALSE;
    ::CloseHandle(file);
    return ok;
}

void Progress(const std::wstring& text) { Write(STD_ERROR_HANDLE, L"[bench] " + text + L"\n"); }

void PrintOut(const std::wstring& text) { Write(STD_OUTPUT_HANDLE, text); }

std::vector<std::wstring> Report::NotMeasured() const {
    std::vector<std::wstring> figures;
    for (const Row& row : rows_) {
        for (const std::wstring* text : {&row.verdict, &row.measured, &row.ratio}) {
            // A search rather than a comparison, because the phrase may stand behind other words,
            // as in "own + server: not measured".
            if (text->find(L"not measured") != std::wstring::npos) {
                figures.push_back(row.figure);
                // One hit is enough, so a row is listed once however many of its texts match.
                break;
            }
        }
    }
    return figures;
}

}  // namespace bench
