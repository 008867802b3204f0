/*
 * Times one pass of opening and closing the checklist dialog as a chain of steps, and turns the
 * samples into lines of text. Each pass refreshes the host's records, builds a dialog from a local
 * copy, creates and shows its window over the disabled main window, then closes it and repaints
 * the main window. One stopwatch variable is restarted before each step, so the order of the
 * statements decides which step is charged. Every pass adds one sample to each series, the first
 * being the cold one that the text keeps apart.
 */
#include "bench_stall.h"

#include "base/message_pump.h"
#include "base/strings.h"
#include "bench_measure.h"
#include "bench_report.h"
#include "optimize/speedup_services.h"
#include "optimize/vireo_wnd_optdlg.h"
#include "uxframework/listbox/listbox.h"

namespace bench {

namespace {

// Samples of 30, 8, 10 and 9 ms read as first open 30.00, later opens 9.00 (median of 3;
// 8.00–10.00). The empty case must return first, as both samples[0] and begin() + 1 need an
// element.
std::wstring StepLine(const wchar_t* what, const std::vector<double>& samples) {
    if (samples.empty()) return std::wstring(what) + L": not measured";
    const Figure later = Summarise(std::vector<double>(samples.begin() + 1, samples.end()));
    return base::FormatW(L"%ls: first open %.2f ms; later opens %.2f ms (median of %u; %.2f–%.2f)", what, samples[0],
                         later.median, static_cast<unsigned>(later.runs), later.min, later.max);
}

}  // namespace

std::vector<std::wstring> ProfileChecklist(MainWindow& window, int repeats) {
    std::vector<double> refresh, rows, layer, list, create, show, disable, close, summary, whole;
    // One pass more than asked for, since the first is reported apart: repeats of 5 gives six
    // samples and a median of 5.
    for (int i = 0; i < repeats + 1; ++i) {
        // Messages left by the previous pass are handled before either clock starts, so they are
        // not charged to the refresh.
        base::PumpMessagesFor(100);
        const double begin = NowMs();
        double start = NowMs();
        window.Dialog().RefreshOpenedWindows();
        refresh.push_back(NowMs() - start);
        // The main window's own windows, the first of them made out frozen: a checklist of every
        // kind of row.
        std::vector<CWindowRecord> records = window.Dialog().OpenedWindows();
        if (records.empty()) {
            CWindowRecord record;
            record.window = window.Hwnd();
            record.title = L"Bench main window";
            records.push_back(record);
        }
        records.front().state = WindowState::Frozen;
        {
            start = NowMs();
            CVireoWndOptdlg dialog(window.SettingsPath(), SpeedUpServices::Default());
            dialog.BuildRows(records);
            rows.push_back(NowMs() - start);
            start = NowMs();
            dialog.LoadLayerResource(wndopt::kLayoutId);
            layer.push_back(NowMs() - start);
            {
                // What the dialog's initialisation does with its list, on a list of its own.
                start = NowMs();
                CUxListBox probe;
                if (probe.Create(window.Dialog().GetView().GetHwnd(), 0x7A31)) {
                    probe.LoadTemplateResource(wndopt::kRowLayoutId);
                    probe.SetFixedRowHeight(wndopt::kRowHeight);
                    probe.ResetRows(static_cast<int>(records.size()) + 3);
                }
                // Read before the probe's scope ends, so its destruction is not in this figure. A
                // failed Create still adds a sample.
                list.push_back(NowMs() - start);
            }
            start = NowMs();
            ::EnableWindow(window.Hwnd(), FALSE);
            disable.push_back(NowMs() - start);
            start = NowMs();
            dialog.Create(window.Hwnd(), nullptr);
            create.push_back(NowMs() - start);
            start = NowMs();
            ::SetWindowPos(dialog.GetHwnd(), nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
            ::UpdateWindow(dialog.GetHwnd());
            ::GdiFlush();
            // UpdateWindow paints without waiting for the message queue, and GdiFlush completes
            // batched drawing before the clock is read.
            show.push_back(NowMs() - start);
            base::PumpMessagesFor(50);
            // The main window is enabled before the dialog is hidden; while disabled it could not
            // take the activation, which could pass to another program's window.
            start = NowMs();
            ::EnableWindow(window.Hwnd(), TRUE);
            ::SetActiveWindow(window.Hwnd());
            ::SetWindowPos(dialog.GetHwnd(), nullptr, 0, 0, 0, 0,
                           SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
            ::DestroyWindow(dialog.GetHwnd());
            close.push_back(NowMs() - start);
            // Restarted as the block's last statement, so the reading after the brace times the
            // dialog's destructor.
            start = NowMs();
        }
        const double destroyed = NowMs() - start;
        start = NowMs();
        window.Dialog().UpdateOptimizeSummary();
        ::UpdateWindow(window.Hwnd());
        // The destructor's time is added here: 2 ms there and 5 ms for the summary and repaint
        // give 7.
        summary.push_back(NowMs() - start + destroyed);
        whole.push_back(NowMs() - begin);
    }
    std::vector<std::wstring> lines;
    lines.push_back(L"Opening and closing the one-click checklist (per step, its run not started):");
    lines.push_back(StepLine(L"the host's opened windows refreshed (RefreshOpenedWindows)", refresh));
    lines.push_back(StepLine(L"CVireoWndOptdlg made, its rows built (icons copied)", rows));
    lines.push_back(StepLine(L"layout 203 loaded (parsed, elements made)", layer));
    lines.push_back(StepLine(L"a list box with row layout 204 made (what its WM_INITDIALOG does with its list)", list));
    lines.push_back(StepLine(L"the main window disabled", disable));
    lines.push_back(StepLine(L"its window created (view, tooltip, WM_INITDIALOG, the list)", create));
    lines.push_back(StepLine(L"shown and painted (the first render)", show));
    lines.push_back(StepLine(L"closed: the main window enabled and activated, the dialog hidden and destroyed", close));
    lines.push_back(StepLine(L"the dialog object gone, the summary updated, the main window repainted", summary));
    // Spans the whole pass, including the 50 ms of pumping while the dialog is shown, so it
    // exceeds the sum of the steps.
    lines.push_back(StepLine(L"all of it", whole));
    return lines;
}

}  // namespace bench
