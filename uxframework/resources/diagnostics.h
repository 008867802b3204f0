// Where the framework reports what it refused from outside input (a skin-folder file too deeply
// nested, a layout over its element budget, a picture too large). The framework knows nothing of
// the application's log: the application hands it a sink at start-up; without one the lines are
// dropped. No Windows header: the fuzz harnesses build it natively.
#pragma once

#include <string>

// Receives one line (without a line break). Called on whatever thread refused the input.
using UxDiagnosticSink = void (*)(const wchar_t* line);

// Sets the sink (null: lines are dropped). Safe to call from any thread.
void UxSetDiagnosticSink(UxDiagnosticSink sink);

// Hands a line to the sink, if one is set.
void UxReportDiagnostic(const std::wstring& line);
