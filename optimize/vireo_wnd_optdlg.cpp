/*
 * Shows a checklist of memory and window rows, and on the main button copies the checked rows into
 * a run record that a worker thread works through. The worker reports with synchronous window
 * messages: one when a row starts, one when it ends and one for the whole run. The dialog answers
 * by updating its own rows, bar and totals, so the checklist stays with the dialog's thread. The
 * record is shared by both sides and carries the stop flags and the window handle. Closing sets
 * the flags and clears the handle, after which late reports are dropped.
 */
#include "optimize/vireo_wnd_optdlg.h"

#include <utility>

#include "app/debug_log.h"
#include "monitor/format/quantity_format.h"
#include "monitor/processes/process_actions.h"
#include "optimize/working_set_trimmer.h"
#include "uxframework/elements/notify.h"
#include "uxframework/elements/window.h"
#include "uxframework/listbox/listbox_notify.h"
#include "uxframework/resources/outside_text.h"
#include "uxframework/resources/row_colors.h"
#include "uxframework/resources/string_table.h"

namespace {

// String table ids.
constexpr int kSummaryWithFrozen = 60;  // (windows offered, frozen windows)
constexpr int kSummaryUnused = 61;      // (windows offered, windows offered)
constexpr int kExitCaption = 62;
constexpr int kContinueCaption = 63;
constexpr int kTotalFreed = 64;   // (total freed)
constexpr int kRunDone = 65;      // (freed in this dialog)
constexpr int kRunRowsLeft = 66;  // (rows left, freed in this dialog)
constexpr int kStateUnused = 67;  // "30 Minutes Unused"
constexpr int kStateFrozen = 68;  // "Frozen"
constexpr int kDoneCaption = 86;  // "Done": a run left rows unchecked and nothing is left to run
constexpr int kHint = 78;         // the line under the summary until a run records its total

// A string the table does not have becomes empty text, so callers never handle a null pointer.
std::wstring Text(int id) {
    const wchar_t* text = UxString::Get(id);
    return text ? std::wstring(text) : std::wstring();
}

std::wstring ByteText(uint64_t bytes) {
    std::wstring text;
    FormatByteSize(bytes, text);
    return text;
}

std::wstring Number(int value) { return std::to_wstring(value); }

// Sends one report to the dialog of the run, if it still listens.
LRESULT Report(std::atomic<HWND>& target, UINT message, WPARAM wParam, LPARAM lParam) {
    // The handle is read once, so the test and the send use the same value even if the dialog
    // clears it in between. A report already under way then still arrives, which is why the
    // handlers test closing_ as well. SendMessageW returns only after the dialog has handled the
    // report.
    HWND window = target.load();
    return window ? ::SendMessageW(window, message, wParam, lParam) : 0;
}

// A hidden window counts as gone too: a program that answers WM_CLOSE by hiding its window has its
// row marked closed.
bool StillShown(HWND window) { return ::IsWindow(window) && ::IsWindowVisible(window); }

// Posted to the dialog by its initialisation when its window rows get their icons once it is up.
constexpr UINT kLateRowIconsMessage = 0x8406;

}  // namespace

CVireoWndOptdlg::CVireoWndOptdlg(std::wstring settingsPath, SpeedUpServices services)
    : CUxDialogImpl<CVireoWndOptdlg>(0), settingsPath_(std::move(settingsPath)), services_(std::move(services)) {
    // Only the missing services are filled in, so a caller can replace the clock and keep the
    // default trim system, or the reverse. OnOptimize and OnRunDone use both without testing them
    // again.
    const SpeedUpServices defaults = SpeedUpServices::Default();
    if (!services_.trimSystem) services_.trimSystem = defaults.trimSystem;
    if (!services_.now) services_.now = defaults.now;
}

CVireoWndOptdlg::~CVireoWndOptdlg() {
    // The flags must be set before the wait below: they make the worker leave its queue, its wait
    // for a window or its trim early, so the bounded wait has a chance to succeed.
    StopListening();
    // The window goes while this class's handlers still run.
    if (hwnd_ && ::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    // The worker holds only its run record, but the dialog does not leave it running behind.
    WaitForWorker(wndopt::kWorkerStopBoundMs);
    // Closing the handle does not end the thread. A worker that outlasts the wait goes on with its
    // own reference to the run record.
    if (worker_) ::CloseHandle(worker_);
    worker_ = nullptr;
    DestroyRowIcons();
}

// Without a worker there is nothing to wait for, which counts as success. Messages are pumped
// during the wait because the worker may be inside a SendMessageW to a window of this thread, and
// a plain wait would then block both.
bool CVireoWndOptdlg::WaitForWorker(DWORD boundMs) {
    if (!worker_) return true;
    return WaitForThreadPumping(worker_, boundMs);
}

// -------------------------------------------------------------------------------------- rows

void CVireoWndOptdlg::BuildRows(const std::vector<CWindowRecord>& records, RowIcons icons) {
    // With kWithRows each icon is fetched while the rows are built. The other way leaves the icons
    // out and queues their records, so the dialog can appear first and LoadLateRowIcons fills them
    // in.
    if (icons == RowIcons::kWithRows) {
        SetRows(BuildWndOptRows(records, &CopyWindowRowIcon));
        return;
    }
    // The builder asks for the window rows' icons in row order: keep their records instead.
    std::vector<CWindowRecord> asked;
    WndOptRows rows = BuildWndOptRows(records, [&asked](const CWindowRecord& record) -> HICON {
        asked.push_back(record);
        return nullptr;
    });
    // This must come before the queue is filled, since SetRows empties lateIcons_.
    SetRows(std::move(rows));
    size_t next = 0;
    for (size_t i = 0; i < rows_.size() && next < asked.size(); ++i) {
        // The n-th window row gets the n-th record asked for. With the rows title, memory, title,
        // window, window, the records 0 and 1 go to rows 3 and 4. This holds only while the
        // builder asks exactly once for each window row, in row order.
        if (rows_[i].kind == kItemWindow) lateIcons_.emplace_back(i, std::move(asked[next++]));
    }
}

void CVireoWndOptdlg::LoadLateRowIcons() {
    std::vector<std::pair<size_t, CWindowRecord>> pending;
    // Taking the whole queue first makes a repeated message harmless: it finds nothing left to
    // load.
    pending.swap(lateIcons_);
    for (const auto& [row, record] : pending) {
        // The row may be gone since the record was queued, and a row that already has an icon
        // keeps it: overwriting the handle would leak the old icon.
        if (row >= rows_.size() || rows_[row].icon) continue;
        rows_[row].icon = CopyWindowRowIcon(record);
        if (rows_[row].icon) RedrawRow(static_cast<int>(row));
    }
}

void CVireoWndOptdlg::SetRows(WndOptRows rows) {
    // The rows own their icon handles, so the old ones are destroyed before the row list that
    // holds them is replaced.
    DestroyRowIcons();
    lateIcons_.clear();
    rows_ = std::move(rows.rows);
    // Where this gives a row its process object, CloseWindowRow later ends a frozen program
    // through that object and not through its id.
    OpenRowProcesses(rows_);
    frozenCount_ = rows.frozenCount;
    offeredCount_ = rows.offeredCount;
}

void CVireoWndOptdlg::DestroyRowIcons() {
    for (CWndOptItem& row : rows_) {
        if (row.icon) ::DestroyIcon(row.icon);
        // Clearing the handle lets this run twice, from OnDestroy and again from the destructor,
        // without destroying an icon a second time.
        row.icon = nullptr;
    }
}

// Checked or not, a selectable row that is still open counts. OnRunDone uses the figure to choose
// between offering another run and offering the exit.
int CVireoWndOptdlg::RemainingRows() const {
    int remaining = 0;
    for (const CWndOptItem& row : rows_) {
        if (row.IsSelectable() && row.IsOpen()) ++remaining;
    }
    return remaining;
}

// ---------------------------------------------------------------------------------- messages

bool CVireoWndOptdlg::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    using namespace wndopt;
    // Clicks are looked at before the base class sees the message, so the dialog's own buttons and
    // the keys sent as clicks are settled here. A click on another element goes on to the base
    // class.
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header && header->idFrom == static_cast<UINT_PTR>(CUxDialogView::kControlId) && header->code == UXN_CLICK) {
            const int id = reinterpret_cast<const UxNmItemClick*>(lParam)->itemId;
            if (id == kCloseButton || id == kMainButton || id == kStopLink || id == kCheckAll) {
                OnCommand(id);
                result = 0;
                return true;
            }
            // Enter, and Esc with Alt+F4 and WM_CLOSE, come as clicks on 1 and 2 without a class.
            const char* kind = reinterpret_cast<const UxNmItemClick*>(lParam)->className;
            if (kind && *kind == '\0' && (id == IDOK || id == IDCANCEL)) {
                if (id == IDOK) {
                    OnDefaultKey();
                } else {
                    OnCancelKey();
                }
                result = 0;
                return true;
            }
        }
    }
    // A key that OnKeyDown does not use goes on to the frame helper and the base class.
    if (message == WM_KEYDOWN && OnKeyDown(wParam)) {
        result = 0;
        return true;
    }
    ProcessFrameMessage(message, wParam, lParam, result);
    if (CUxDialogImpl<CVireoWndOptdlg>::ProcessMessage(message, wParam, lParam, result)) return true;
    switch (message) {
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            // Only the list's own notifications are taken from here on; those of other controls
            // are reported as not handled.
            if (!header || header->idFrom != static_cast<UINT_PTR>(kList)) return false;
            if (header->code == ListFillRow) {
                auto* record = reinterpret_cast<UxNmListRow*>(lParam);
                // The height is set on each fill and matches the fixed height given to the list in
                // OnInitDialog.
                record->height = kRowHeight;
                OnFillRow(record->row, record->isHoverRow != 0);
                result = 0;
                return true;
            }
            if (header->code == ListClick) {
                const auto* record = reinterpret_cast<const UxNmListClick*>(lParam);
                OnRowClick(record->row, record->elementId);
                result = 0;
                return true;
            }
            return false;
        }
        case WM_INITDIALOG:
            OnInitDialog();
            result = TRUE;
            return true;
        case WM_TIMER:
            if (wParam != kAnimationTimer) return false;
            OnTimer();
            result = 1;
            return true;
        case WM_DESTROY:
            OnDestroy();
            result = 1;
            // The clean-up is done, but the message is passed on as not handled so the destruction
            // takes its normal course.
            return false;
        // The three run messages are sent, not posted, so the worker stands still while the
        // handler reads its queue entry or its result.
        case WM_WNDOPT_ITEM_START:
            OnItemStart(wParam, lParam);
            result = 1;
            return true;
        case WM_WNDOPT_ITEM_DONE:
            OnItemDone(wParam, lParam);
            result = 1;
            return true;
        case WM_WNDOPT_DONE:
            OnRunDone(wParam, lParam);
            result = 1;
            return true;
        case kLateRowIconsMessage:
            // Posted messages can still arrive after closing began; icons loaded then would serve
            // no one.
            if (!closing_) LoadLateRowIcons();
            result = 0;
            return true;
        default:
            return false;
    }
}

void CVireoWndOptdlg::OnInitDialog() {
    using namespace wndopt;
    if (list_.Create(GetView().GetHwnd(), kList)) {
        list_.LoadTemplateResource(kRowLayoutId);
        list_.SetFixedRowHeight(kRowHeight);
        list_.SetBackgroundColor(RGB(0xFF, 0xFF, 0xFF));
        // The holder may have been placed before the list existed.
        if (CUxWindow* holder = FindElement(kList)) {
            const RECT& place = holder->GetRect();
            if (place.right > place.left && place.bottom > place.top) {
                ::SetWindowPos(list_.GetHwnd(), nullptr, place.left, place.top, place.right - place.left,
                               place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
        // The list gets only the number of rows. Their content is asked for row by row through
        // ListFillRow and comes from rows_.
        list_.ResetRows(static_cast<int>(rows_.size()));
    }
    // With 5 windows offered and 2 of them frozen, string 60 gets 5 and 2. With none frozen,
    // string 61 gets 5 twice. The offered count also chooses the wording in both cases.
    if (frozenCount_ > 0) {
        SetSummary(
            FormatTableCountString(kSummaryWithFrozen, offeredCount_, {Number(offeredCount_), Number(frozenCount_)}));
    } else {
        SetSummary(
            FormatTableCountString(kSummaryUnused, offeredCount_, {Number(offeredCount_), Number(offeredCount_)}));
    }
    // The layout's rich text takes no table marker; the hint comes in the UI language from here.
    SetTotal(FormatTableString(kHint));
    SetElementChecked(kCheckAll, true);
    sessionTotal_ = 0;
    // The keyboard stays with the dialog (a click in the list does not take it), on the first row
    // that can be checked.
    list_.SetFocusOnClick(false);
    // Starting from -1, no row, a step of 1 finds the first selectable row. If there is none,
    // FocusRow leaves the focus as it is.
    FocusRow(StepSelectableRow(rows_, -1, 1));
    // OnOptimize tells from this caption whether the button runs or leaves, so the layout's own
    // text has to be known before the first click.
    if (CUxWindow* button = FindElement(kMainButton)) buttonCaption_ = button->GetInnerText();
    // Posted: the loop reads it once the window is up, before it paints the window.
    if (!lateIcons_.empty()) ::PostMessageW(hwnd_, kLateRowIconsMessage, 0, 0);
}

void CVireoWndOptdlg::OnCommand(int id) {
    using namespace wndopt;
    switch (id) {
        case kCloseButton:
            Close();
            break;
        case kMainButton:
            OnOptimize();
            break;
        case kStopLink:
            // This only asks the worker to stop. It looks at the flag between rows and while it
            // waits for a window; a memory trim under way is finished. The dialog stays in its
            // working state until WM_WNDOPT_DONE arrives.
            if (run_) run_->cancelRequested.store(true);
            break;
        case kCheckAll:
            OnCheckAll();
            break;
        default:
            break;
    }
}

void CVireoWndOptdlg::OnDefaultKey() {
    // The main button, as a click on it: not while a run works (it is hidden then) or disabled.
    if (working_ || closing_) return;
    if (!IsElementVisible(wndopt::kMainButton) || !FindElement(wndopt::kMainButton) ||
        FindElement(wndopt::kMainButton)->IsDisabled(true)) {
        return;
    }
    OnCommand(wndopt::kMainButton);
}

void CVireoWndOptdlg::OnCancelKey() {
    // While a run works Esc is Stop; otherwise it closes the dialog.
    if (working_) {
        OnCommand(wndopt::kStopLink);
    } else {
        Close();
    }
}

bool CVireoWndOptdlg::OnKeyDown(WPARAM key) {
    // Keys are left alone while the window is disabled, as it is under a modal window of its own,
    // and while Alt is held, so menu and system keys keep working.
    if (!::IsWindowEnabled(hwnd_) || ::GetKeyState(VK_MENU) < 0) return false;
    if (::GetKeyState(VK_CONTROL) < 0) {
        if (key != 'A') return false;
        // Check All, as a click on its check box would check it.
        const CUxWindow* checkAll = FindElement(wndopt::kCheckAll);
        if (!working_ && checkAll && !checkAll->IsDisabled(true) && checkAll->IsVisible(true)) {
            // The box is set first because OnCheckAll reads the wanted state from it. Ctrl+A
            // therefore checks the rows and never clears them, however often it is pressed.
            SetElementChecked(wndopt::kCheckAll, true);
            OnCommand(wndopt::kCheckAll);
        }
        return true;
    }
    switch (key) {
        case VK_UP:
        case VK_DOWN:
            // The step starts at the focused row and passes over rows that cannot be checked, such
            // as group titles.
            FocusRow(StepSelectableRow(rows_, focusedRow_, key == VK_UP ? -1 : 1));
            return true;
        case VK_HOME:
        case VK_END:
            FocusRow(StepSelectableRow(rows_, -1, key == VK_HOME ? 1 : -1));
            return true;
        case VK_SPACE:
            // The key counts as used even if the row cannot be toggled, for instance during a run.
            ToggleRow(focusedRow_);
            return true;
        default:
            return false;
    }
}

void CVireoWndOptdlg::FocusRow(int row) {
    // Steps that found no row and group titles end here, so focusedRow_ changes only to a
    // selectable row.
    if (row < 0 || static_cast<size_t>(row) >= rows_.size() || !rows_[static_cast<size_t>(row)].IsSelectable()) return;
    const int previous = focusedRow_;
    focusedRow_ = row;
    // The mark is drawn as part of the row, so the row that loses the focus must be redrawn as
    // well. RedrawRow ignores the -1 of a dialog that had no focused row yet.
    if (previous != row) RedrawRow(previous);
    RedrawRow(row);
    if (list_.GetHwnd()) ::SendMessageW(list_.GetHwnd(), UXLB_ENSUREVISIBLE, static_cast<WPARAM>(row), 0);
}

void CVireoWndOptdlg::Close() {
    StopListening();
    EndModal(0);
}

// Close, OnDestroy and the destructor all come through here, so it must stand being run more than
// once.
void CVireoWndOptdlg::StopListening() {
    closing_ = true;
    if (run_) {
        // Three separate effects: the first flag ends the queue and the wait for a window, the
        // second ends a memory trim early, and the null target silences further reports. Stop sets
        // only the first, since its run still has to report its end.
        run_->cancelRequested.store(true);
        run_->abandoned.store(true);
        run_->target.store(nullptr);
    }
    if (hwnd_ && ::IsWindow(hwnd_)) ::KillTimer(hwnd_, wndopt::kAnimationTimer);
}

void CVireoWndOptdlg::OnDestroy() {
    StopListening();
    DestroyRowIcons();
}

// ------------------------------------------------------------------------------ row drawing

void CVireoWndOptdlg::OnFillRow(int row, bool highlight) {
    using namespace wndopt;
    // The list may ask for a row that rows_ does not have; its template is then left untouched.
    if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
    const CWndOptItem& item = rows_[static_cast<size_t>(row)];
    const std::string background = UxRowBackgroundText(false, highlight);
    // One template draws every row: the focus mark goes on the focused row's panel only.
    for (const int panel : {kRowMemoryPanel, kRowWindowPanel}) {
        if (CUxWindow* element = list_.GetTemplate().FindChildById(panel)) {
            const bool focused = row == focusedRow_ && panel == (item.kind == kItemMemory ? kRowMemoryPanel : kRowWindowPanel);
            // The first argument is the state to add and the second the state to remove, so the
            // mark an earlier row left on the shared template is taken off again.
            element->ModifyState(focused ? UX_STATE_FOCUSED : 0, focused ? 0 : UX_STATE_FOCUSED);
        }
    }

    if (item.kind == kItemGroupTitle) {
        list_.ShowElement(kRowTitlePanel, true);
        list_.ShowElement(kRowWindowPanel, false);
        list_.ShowElement(kRowMemoryPanel, false);
        list_.SetElementText(kRowTitleText, item.text, UxTextKind::kLiteral);
        return;
    }

    // The window panel's elements are the default. The memory branch swaps in its own, so the
    // check image and status code at the end serves both kinds of row.
    int checkImage = kRowWindowCheck;
    int statusText = kRowWindowStatus;
    if (item.kind == kItemMemory) {
        list_.SetElementAttribute(kRowMemoryPanel, "crbg", background);
        list_.ShowElement(kRowTitlePanel, false);
        list_.ShowElement(kRowWindowPanel, false);
        list_.ShowElement(kRowMemoryPanel, true);
        list_.SetElementText(kRowMemoryText, item.text, UxTextKind::kLiteral);
        checkImage = kRowMemoryCheck;
        statusText = kRowMemoryStatus;
    } else {
        list_.SetElementAttribute(kRowWindowPanel, "crbg", background);
        list_.ShowElement(kRowTitlePanel, false);
        list_.ShowElement(kRowMemoryPanel, false);
        list_.ShowElement(kRowWindowPanel, true);
        // Several windows of one program differ by title only: the program's name comes first, and
        // the whole title shows in a tip where the row cuts it.
        const std::wstring program = ProgramNameOfPath(item.path);
        list_.SetElementText(kRowWindowProgram, program, UxTextKind::kOutside);
        list_.SetElementAttributeW(kRowWindowProgram, "tip", UxOutsideText(program));
        list_.SetElementText(kRowWindowTitle, item.text, UxTextKind::kOutside);
        list_.SetElementAttributeW(kRowWindowTitle, "tip", UxOutsideText(item.text));
        // The template serves every row: a row without an icon must not show the previous row's.
        list_.SetElementAttribute(kRowWindowIcon, "iconhandle", "0");
        list_.SetElementAttribute(kRowWindowIcon, "srcfile", "0");
        if (item.icon) {
            // Windows handles have only 32 significant bits even in a 64-bit process, so the icon
            // handle survives the trip through an int and its decimal text.
            const int handle = static_cast<int>(reinterpret_cast<INT_PTR>(item.icon));
            list_.SetElementAttribute(kRowWindowIcon, "iconhandle", std::to_string(handle));
        }
        const bool frozen = item.windowState == static_cast<uint32_t>(WindowState::Frozen);
        list_.SetElementText(kRowWindowState, Text(frozen ? kStateFrozen : kStateUnused));
        list_.SetElementAttribute(kRowWindowState, "crtext", frozen ? "FC0300" : "00CC00");
    }

    // A row being worked on shows the current animation frame in place of its check box. OnTimer
    // redraws that row to keep it moving.
    if (item.rowStatus == kStatusClosing) {
        list_.SetElementAttribute(checkImage, "skin", "loading");
        list_.SetElementAttribute(checkImage, "sub", std::to_string(animationFrame_));
    } else {
        list_.SetElementAttribute(checkImage, "skin", "listcheck");
        list_.SetElementAttribute(checkImage, "sub", std::to_string(CheckImageFrame(item.checkState)));
    }
    const RowStatusLook look = LookOfRowStatus(item.rowStatus);
    list_.SetElementText(statusText, Text(look.stringId));
    list_.SetElementAttribute(statusText, "crtext", look.color);
}

void CVireoWndOptdlg::RedrawRow(int row) {
    if (list_.GetHwnd() && row >= 0 && static_cast<size_t>(row) < rows_.size()) list_.RedrawRow(row, true);
}

void CVireoWndOptdlg::RedrawAllRows() {
    if (list_.GetHwnd()) list_.RedrawAll();
}

// ------------------------------------------------------------------------- choosing rows

void CVireoWndOptdlg::OnRowClick(int row, int elementId) {
    using namespace wndopt;
    // While a run works through its queue the checklist stays as it was when the run started:
    // unchecking a row then would not keep its window from being closed.
    if (working_) return;
    if (elementId != kRowWindowCheck && elementId != kRowMemoryCheck) return;
    // Only a click that really changed a check moves the focus; a click on a closed row leaves it
    // where it was.
    if (ToggleRow(row)) FocusRow(row);
}

bool CVireoWndOptdlg::ToggleRow(int row) {
    if (working_) return false;
    if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return false;
    CWndOptItem& item = rows_[static_cast<size_t>(row)];
    if (!item.IsSelectable() || !item.IsOpen()) return false;
    // Anything but checked becomes checked, so a row whose window failed to close can be chosen
    // again as long as it still counts as open.
    item.checkState = item.checkState == kCheckOn ? kCheckOff : kCheckOn;
    UpdateControls();
    RedrawRow(row);
    return true;
}

void CVireoWndOptdlg::OnCheckAll() {
    if (working_) return;
    const bool checked = IsElementChecked(wndopt::kCheckAll);
    for (CWndOptItem& row : rows_) {
        if (!row.IsSelectable()) continue;
        // Only plain checked and unchecked rows change; done and failed marks stay. Checking all
        // over On, Off, Failed gives On, On, Failed.
        if (checked && row.checkState == kCheckOff) row.checkState = kCheckOn;
        if (!checked && row.checkState == kCheckOn) row.checkState = kCheckOff;
    }
    RedrawAllRows();
    UpdateControls();
}

void CVireoWndOptdlg::UpdateControls() {
    bool anyUnchecked = false;
    bool anyChecked = false;
    for (const CWndOptItem& row : rows_) {
        if (!row.IsSelectable()) continue;
        anyUnchecked = anyUnchecked || row.checkState == kCheckOff;
        anyChecked = anyChecked || row.checkState == kCheckOn;
    }
    // Done and failed rows do not count as unchecked. With Done, Failed and On the box is checked
    // and the button enabled; with Done, On and Off the box is cleared and the button still
    // enabled.
    SetElementChecked(wndopt::kCheckAll, !anyUnchecked);
    EnableElement(wndopt::kMainButton, anyChecked);
    // This overrides the enabling just above, so the order matters: the button must stay usable as
    // the way out when no row is checked.
    if (moreToDo_) {
        // After a run that left rows open the button always leads somewhere: on with the checked
        // rows, or out when none is checked.
        SetMainButtonCaption(Text(anyChecked ? kContinueCaption : kDoneCaption));
        EnableElement(wndopt::kMainButton, true);
    }
}

void CVireoWndOptdlg::SetSummary(const std::wstring& markup) {
    summaryMarkup_ = markup;
    SetElementRichText(wndopt::kSummaryText, markup);
}

void CVireoWndOptdlg::SetTotal(const std::wstring& markup) {
    totalMarkup_ = markup;
    SetElementRichText(wndopt::kTotalText, markup);
}

void CVireoWndOptdlg::SetMainButtonCaption(const std::wstring& caption) {
    // The caption is kept because it also decides what the next click on the button does.
    buttonCaption_ = caption;
    SetElementText(wndopt::kMainButton, caption);
}

void CVireoWndOptdlg::SetProgressBar(int value) { SetElementIntAttribute(wndopt::kProgressBar, "value", value); }

// ---------------------------------------------------------------------------------- a run

void CVireoWndOptdlg::OnOptimize() {
    using namespace wndopt;
    if (working_ || closing_) return;
    // The caption is the state here: Exit and Done leave, anything else starts a run. The test for
    // empty text matters because a missing string is empty too and would otherwise match an
    // unknown caption.
    if (!buttonCaption_.empty() && (buttonCaption_ == Text(kExitCaption) || buttonCaption_ == Text(kDoneCaption))) {
        EndModal(0);
        return;
    }

    auto run = std::make_shared<WndOptRun>();
    run->system = services_.trimSystem;
    run->closeWaitSteps = services_.closeWaitSteps;
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (!rows_[i].IsSelectable() || rows_[i].checkState != kCheckOn) continue;
        // The worker gets copies, so rows_ is touched by the dialog's thread alone. rowIndex ties
        // each copy to its row: with rows 1, 3 and 4 checked, queue entry 1 carries 3.
        CWndOptItem copy = rows_[i];
        copy.rowIndex = static_cast<uint32_t>(i);
        run->queue.push_back(std::move(copy));
    }
    // Nothing has been changed on screen yet, so a click with no row checked has no effect.
    if (run->queue.empty()) return;

    ShowElement(kSummaryPanel, false);
    ShowElement(kProcessingPanel, true);
    SetElementIntAttribute(kScanImage, "sub", 0);
    ::SetTimer(hwnd_, kAnimationTimer, kAnimationMs, nullptr);
    // The checklist is fixed while the run works on it.
    EnableElement(kCheckAll, false);

    // The handle left from the previous run is released before a new one takes its place; that run
    // has already reported its end, as working_ is false.
    if (worker_) {
        ::CloseHandle(worker_);
        worker_ = nullptr;
    }
    queueLength_ = static_cast<int>(run->queue.size());
    started_ = 0;
    progress_ = 0;
    currentRow_ = 0;
    SetProgressBar(0);
    // The target and working_ are set before the thread exists. Its first report could otherwise
    // find no window, or a dialog that does not think it is working and drops it.
    run->target.store(hwnd_);
    run_ = run;
    working_ = true;
    moreToDo_ = false;

    // The thread takes over this heap-held reference, which keeps the record alive even if the
    // dialog goes first. If no thread could be started, it is deleted here.
    auto* parameter = new std::shared_ptr<WndOptRun>(run);
    // Counted before the thread starts, so the worker cannot announce its end ahead of its start.
    // A failed start takes the count back below.
    speedup_detail::WorkerStarting();
    worker_ = ::CreateThread(nullptr, 0, &CVireoWndOptdlg::OptimizeWorker, parameter, 0, nullptr);
    if (!worker_) {
        // Nothing was done: back to the checklist as it was.
        delete parameter;
        speedup_detail::WorkerEnded();
        working_ = false;
        run_->target.store(nullptr);
        EnableElement(kCheckAll, true);
        ShowElement(kProcessingPanel, false);
        ShowElement(kSummaryPanel, true);
    }
}

const CWndOptItem* CVireoWndOptdlg::QueuedCopy(WPARAM index, LPARAM copy) const {
    if (!run_ || copy == 0) return nullptr;
    // Only a copy of this run's queue, at its own row: the message may come from anywhere.
    const auto* item = reinterpret_cast<const CWndOptItem*>(copy);
    const std::vector<CWndOptItem>& queue = run_->queue;
    // The address is checked against the queue's storage before anything is read through it. This
    // works because the queue is not resized once the run has started, so its entries do not move.
    if (queue.empty() || item < queue.data() || item >= queue.data() + queue.size()) return nullptr;
    if (item->rowIndex != static_cast<uint32_t>(index)) return nullptr;
    return item;
}

void CVireoWndOptdlg::OnItemStart(WPARAM index, LPARAM copy) {
    if (!working_ || closing_) return;
    const int row = static_cast<int>(index);
    if (row <= 0 || static_cast<size_t>(row) >= rows_.size()) return;
    const CWndOptItem* item = QueuedCopy(index, copy);
    if (copy != 0 && !item) return;
    if (queueLength_ > 0) {
        // started_ is not yet raised, so this is the share already finished. With three rows the
        // starts show 0, 33 and 66, and the ends, computed in OnItemDone after the count rose,
        // show 33, 66 and 100.
        progress_ = static_cast<double>(started_ * 100 / queueLength_);
        SetProgressBar(static_cast<int>(progress_));
    }
    ++started_;
    currentRow_ = row;
    // Only the dialog's row is marked as closing; the worker's copy keeps its own status, which
    // OnItemDone takes over at the end.
    rows_[static_cast<size_t>(row)].rowStatus = kStatusClosing;
    if (item) {
        // A window's title comes from outside; the memory row's text is the program's own.
        const UxTextKind kind = item->kind == kItemWindow ? UxTextKind::kOutside : UxTextKind::kLiteral;
        SetElementText(wndopt::kCurrentItemText, item->text, kind);
    }
    RedrawRow(row);
}

void CVireoWndOptdlg::OnItemDone(WPARAM index, LPARAM copy) {
    if (!working_ || closing_) return;
    const int row = static_cast<int>(index);
    if (row <= 0 || static_cast<size_t>(row) >= rows_.size()) return;
    const CWndOptItem* item = QueuedCopy(index, copy);
    if (copy != 0 && !item) return;
    CWndOptItem& target = rows_[static_cast<size_t>(row)];
    // The outcome is copied from the queue entry while the worker waits in its send, so no lock is
    // needed. A report without a copy counts as closed and done.
    target.rowStatus = item ? item->rowStatus : kStatusClosed;
    target.checkState = item ? item->checkState : kCheckDone;
    if (queueLength_ > 0) {
        progress_ = static_cast<double>(started_ * 100 / queueLength_);
        SetProgressBar(static_cast<int>(progress_));
    }
    RedrawRow(row);
}

void CVireoWndOptdlg::OnTimer() {
    using namespace wndopt;
    SetElementIntAttribute(kScanImage, "sub", animationFrame_);
    ++animationFrame_;
    if (animationFrame_ >= kAnimationFrames) animationFrame_ = 0;
    // Before the first run there is no queue length to divide by.
    if (queueLength_ == 0) return;
    progress_ += 5 / queueLength_;
    // Between reports the bar creeps toward the share the current row will reach, but not up to
    // it. With four rows and the first under way that share is 25: each tick adds 1, the bar goes
    // to 24, and OnItemDone sets the 25.
    if (started_ * 100 / queueLength_ > progress_ && progress_ < 100) SetProgressBar(static_cast<int>(progress_));
    RedrawRow(currentRow_);
}

void CVireoWndOptdlg::OnRunDone(WPARAM freedPointer, LPARAM cancelled) {
    using namespace wndopt;
    if (!working_ || closing_ || !run_) return;
    // The message must name the result field of this very run. The figure itself is then read from
    // the record, not from the message.
    if (freedPointer != reinterpret_cast<WPARAM>(&run_->freed)) return;
    working_ = false;
    const uint64_t freed = run_->freed;

    SetProgressBar(100);
    // The row reports were handled one by one before this message, so the row states are final and
    // the count is right.
    const int remaining = RemainingRows();
    // A stopped run adds to the dialog's sum as well but is not recorded by itself. If it freed 30
    // MB and the next full run 50 MB, that run is recorded with 50 as its own figure and 80 as the
    // sum.
    sessionTotal_ += freed;
    if (cancelled == 0) {
        const uint64_t total =
            CWorkingSetTrimmer::RecordFreedMemory(settingsPath_, services_.now(), freed, sessionTotal_, false);
        SetTotal(FormatTableString(kTotalFreed, {ByteText(total)}));
        if (remaining <= 0) {
            SetSummary(FormatTableString(kRunDone, {ByteText(sessionTotal_)}));
        } else {
            SetSummary(FormatTableCountString(kRunRowsLeft, remaining, {Number(remaining), ByteText(sessionTotal_)}));
        }
    }
    if (remaining > 0) {
        SetElementIntAttribute(kStatusImage, "sub", 1);
        SetMainButtonCaption(Text(kContinueCaption));
        EnableElement(kCheckAll, true);
        // This has to be set before UpdateControls, which then chooses between Continue and Done
        // by the rows still checked.
        moreToDo_ = true;
        UpdateControls();
    } else {
        // Here UpdateControls comes first: with no row checked it disables the button, and the
        // next line enables it again for leaving. OnOptimize cleared moreToDo_, so the Exit
        // caption is not replaced.
        UpdateControls();
        EnableElement(kMainButton, true);
        EnableElement(kCheckAll, false);
        SetElementIntAttribute(kStatusImage, "sub", 0);
        SetMainButtonCaption(Text(kExitCaption));
    }
    ShowElement(kProcessingPanel, false);
    ShowElement(kSummaryPanel, true);
}

void CVireoWndOptdlg::CloseWindowRow(WndOptRun& run, CWndOptItem& item) {
    using namespace wndopt;
    // Stopped before the request: the window was never asked, the row stays as it was chosen.
    if (run.cancelRequested.load()) {
        item.rowStatus = kStatusReadyToClose;
        item.checkState = kCheckOn;
        return;
    }
    // The handle and the id were taken when the checklist was made: act only if they still name
    // the window and the process the user saw.
    if (!IsRowTargetUnchanged(item)) {
        item.rowStatus = kStatusGone;
        item.checkState = kCheckDone;
        return;
    }
    // A frozen window does not work through its messages, so its process is ended instead. Others
    // are asked with a posted WM_CLOSE, which does not hold the worker while the program asks its
    // user something.
    if (item.windowState == static_cast<uint32_t>(WindowState::Frozen)) {
        if (item.process) {
            item.process->Terminate(std::wstring(), CDebugLog::GetInstance());
        } else {
            TerminateById(item.processId, std::wstring());
        }
    } else {
        ::PostMessageW(item.window, WM_CLOSE, 0, 0);
    }
    // The test comes before each sleep, so a window that is already gone costs no wait, and Stop
    // is noticed within one step. With zero steps the outcome is judged at once.
    for (int step = 0; step < run.closeWaitSteps; ++step) {
        if (!StillShown(item.window) || run.cancelRequested.load()) break;
        ::Sleep(kCloseWaitStepMs);
    }
    // Being gone is tested before Stop: a window that closed just as the user stopped still counts
    // as closed and is not offered again.
    if (!StillShown(item.window)) {
        item.rowStatus = kStatusClosed;
        item.checkState = kCheckDone;
    } else if (run.cancelRequested.load()) {
        // Stop cut the wait short: nothing failed, the row can be run again.
        item.rowStatus = kStatusReadyToClose;
        item.checkState = kCheckOn;
    } else {
        item.rowStatus = kStatusFailedToClose;
        item.checkState = kCheckFailed;
    }
}

DWORD WINAPI CVireoWndOptdlg::OptimizeWorker(void* parameter) {
    using namespace wndopt;
    {
        // The holder frees the reference handed over by OnOptimize. The inner block makes that
        // happen before WorkerEnded, so the worker has let go of the record when its end is
        // announced.
        std::unique_ptr<std::shared_ptr<WndOptRun>> holder(static_cast<std::shared_ptr<WndOptRun>*>(parameter));
        WndOptRun& run = **holder;
        TrimSystem& system = *run.system;

        uint64_t before = 0;
        // Measured once around the whole queue, so memory given back by closed programs counts
        // along with the trim.
        const bool haveBefore = system.AvailablePhysicalMemory(before);
        uint64_t freed = 0;
        for (CWndOptItem& item : run.queue) {
            // Rows not reached after a stop get no report and keep their state and check in the
            // dialog.
            if (run.cancelRequested.load()) break;
            Report(run.target, WM_WNDOPT_ITEM_START, item.rowIndex, reinterpret_cast<LPARAM>(&item));
            if (item.kind == kItemMemory) {
                item.rowStatus = kStatusReleased;
                item.checkState = kCheckDone;
                // A dialog that closes (or a program that quits) does not wait for the rest of
                // the processes.
                freed = CWorkingSetTrimmer::GetInstance().Trim(false, system, &run.abandoned);
            } else if (item.kind == kItemWindow) {
                CloseWindowRow(run, item);
            }
            Report(run.target, WM_WNDOPT_ITEM_DONE, item.rowIndex, reinterpret_cast<LPARAM>(&item));
            if (run.cancelRequested.load()) break;
        }
        uint64_t after = 0;
        // A measured gain replaces the trimmer's own figure: 2000 MB before and 2600 MB after give
        // 600. If the memory did not grow or could not be read, the trimmer's figure stays, or 0
        // without a memory row. Testing for growth also keeps the unsigned difference from
        // wrapping.
        if (haveBefore && system.AvailablePhysicalMemory(after) && after > before) freed = after - before;
        // The result is stored before the report, since the dialog reads it from the record while
        // it handles the message.
        run.freed = freed;
        // A stop asked for during the last row also counts as stopped, so the dialog does not
        // record such a run.
        Report(run.target, WM_WNDOPT_DONE, reinterpret_cast<WPARAM>(&run.freed), run.cancelRequested.load() ? 1 : 0);
    }
    speedup_detail::WorkerEnded();
    return 0;
}
