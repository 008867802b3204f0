// The diagnostic sink.
#include "uxframework/resources/diagnostics.h"

#include <atomic>

namespace {

// A function-local static is ready even when another file's static initialiser calls in first.
std::atomic<UxDiagnosticSink>& Sink() {
    static std::atomic<UxDiagnosticSink> sink{nullptr};
    return sink;
}

}  // namespace

void UxSetDiagnosticSink(UxDiagnosticSink sink) { Sink().store(sink); }

void UxReportDiagnostic(const std::wstring& line) {
    // Loaded once, so a concurrent reset to null cannot fall between test and call.
    if (const UxDiagnosticSink sink = Sink().load()) sink(line.c_str());
}
