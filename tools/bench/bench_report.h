// The benchmark's table: one row per figure, printed as Markdown.
#pragma once

#include <string>
#include <vector>

#include "bench_measure.h"

namespace bench {

struct Row {
    std::wstring figure;
    std::wstring processes;  // how many processes ran, and which load
    std::wstring source;     // the performance data source in use
    std::wstring measured;
    std::wstring baseline;
    std::wstring ratio;
    std::wstring goal;
    std::wstring verdict;  // "met", "missed", "reported", or why it could not be measured
};

// "9.10 ms (8.20–12.0 ms, 7 runs)"
std::wstring TimeText(const Figure& figure);
// "1.52× (1.40–1.71)"
std::wstring RatioText(const Figure& figure);
// "0.42 % (0.40–0.47 %)"
std::wstring PercentText(const Figure& figure);
// "12.3 MB (12.1–12.6 MB)" from bytes
std::wstring MegabyteText(const Figure& figure);

class Report {
public:
    void Add(Row row) { rows_.push_back(std::move(row)); }
    void Note(const std::wstring& text) { notes_.push_back(text); }
    // The table and its notes as UTF-8, into the file (replaced) or, with no path, on standard output.
    bool Print(const std::wstring& path = std::wstring()) const;
    // The figures of rows that could not be measured (their verdict or figure says "not measured"):
    // a run with any of them has failed, whatever else it measured.
    std::vector<std::wstring> NotMeasured() const;

private:
    std::vector<Row> rows_;
    std::vector<std::wstring> notes_;
};

// A line of progress on standard error (UTF-8).
void Progress(const std::wstring& text);
// UTF-8 on standard output.
void PrintOut(const std::wstring& text);

}  // namespace bench
