#include "mainwnd/window_list_view.h"

#include <shlwapi.h>

#include <algorithm>
#include <string>
#include <unordered_set>

#include "base/strings.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/row_background.h"
#include "mainwnd/row_keys.h"
#include "monitor/format/status_color.h"
#include "monitor/host_suite/app_context.h"
#include "monitor/processes/process_actions.h"
#include "monitor/processes/process_item.h"
#include "monitor/windows/close_request.h"
#include "monitor/windows/file_icon.h"
#include "uxframework/resources/res_loader.h"
#include "uxframework/resources/outside_text.h"

namespace {

std::string IconHandleText(HICON icon) { return std::to_string(static_cast<int>(reinterpret_cast<INT_PTR>(icon))); }

// The window still exists and still belongs to the process the record names (a handle of a closed
// window may have been given to another one).
bool StillBelongsTo(HWND window, int32_t processId) {
    if (!::IsWindow(window)) return false;
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    return static_cast<int32_t>(owner) == processId;
}

// The question window to bring to the front once more, after the activation changes that closing
// this program's message box sets off have been handled. UI thread only.
HWND questionToRaise = nullptr;
HWND windowToLower = nullptr;

// Activates the question and puts this program's window below it: raising another program's
// window is not always honoured, lowering one's own always is.
void BringQuestionForward(HWND question, HWND ownWindow) {
    if (question == nullptr || !::IsWindow(question) || !::IsWindowVisible(question)) return;
    ActivateWindow(question);
    if (ownWindow != nullptr && ::IsWindow(ownWindow)) {
        ::SetWindowPos(ownWindow, question, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

void CALLBACK RaiseQuestionAgain(HWND, UINT, UINT_PTR timer, DWORD) {
    ::KillTimer(nullptr, timer);
    BringQuestionForward(questionToRaise, windowToLower);
    questionToRaise = nullptr;
    windowToLower = nullptr;
}

constexpr UINT kRaiseAgainMs = 250;

}  // namespace

bool ClosesThroughProgramOnly(const CWindowRecord& record) noexcept { return record.state == WindowState::Frozen; }

void ActivateWindow(HWND window) {
    using SwitchFunction = void(WINAPI*)(HWND, BOOL);
    if (HMODULE user = ::GetModuleHandleW(L"USER32")) {
        if (FARPROC address = ::GetProcAddress(user, "SwitchToThisWindow")) {
            reinterpret_cast<SwitchFunction>(reinterpret_cast<void (*)()>(address))(window, TRUE);
            return;
        }
    }
    if (::IsIconic(window)) ::ShowWindow(window, SW_RESTORE);
    ::BringWindowToTop(window);
    ::SetForegroundWindow(window);
}

ZWindowListView::ZWindowListView(ZMainDlg& owner, std::wstring usageMappingName)
    : owner_(owner), catalogue_(std::move(usageMappingName)) {}

bool ZWindowListView::Create(HWND parent) {
    if (!list_.Create(parent, kControlId)) return false;
    list_.LoadTemplateResource(kRowLayoutId);
    list_.SetFixedRowHeight(kRowHeight);
    list_.SetBackgroundColor(RGB(0xFF, 0xFF, 0xFF));
    UpdateWindowList();
    menu_.Reset(UxResLoader::LoadMenuResource(kMenuResourceId));  // in the UI language
    popup_ = menu_ ? ::GetSubMenu(menu_.Get(), 0) : nullptr;
    return true;
}

void ZWindowListView::Refresh(const PerfRecordRefMap& processRecords, HWND mainWindow) {
    selectedRow_ = Exists() ? list_.GetSelectedIndex() : -1;
    selectedWindow_ = selectedRow_ >= 0 && selectedRow_ < Count() ? Records()[static_cast<size_t>(selectedRow_)].window
                                                                  : nullptr;
    catalogue_.BuildWindowList(processRecords, mainWindow);
    // Owner texts go with the last window of their program; texts without a friendly name are
    // made again now and then.
    std::unordered_set<std::wstring> owners;
    for (const CWindowRecord& record : catalogue_.GetWindowRecords()) owners.insert(record.ownerPath);
    const bool retry = ++refreshes_ % kOwnerTextRetryRefreshes == 0;
    for (auto it = ownerTexts_.begin(); it != ownerTexts_.end();) {
        const bool drop = owners.count(it->first) == 0 || (retry && !it->second.friendly);
        it = drop ? ownerTexts_.erase(it) : std::next(it);
    }
}

void ZWindowListView::UpdateWindowList() {
    if (!Exists()) return;
    const int count = Count();
    // The selection stays with its window; when that went, and the list has the keyboard, the row
    // at its place takes over.
    int selection = -1;
    for (int i = 0; selectedWindow_ != nullptr && i < count; ++i) {
        if (Records()[static_cast<size_t>(i)].window == selectedWindow_) selection = i;
    }
    if (selection < 0 && selectedRow_ >= 0 && count > 0 && list_.HasFocus()) selection = std::min(selectedRow_, count - 1);
    if (list_.GetItemCount() == count) {
        ::SendMessageW(list_.GetHwnd(), LB_SETCURSEL, static_cast<WPARAM>(selection), 0);
        list_.RedrawAll();
        list_.RefreshHover();
    } else {
        list_.ResetRows(count);
        ::SendMessageW(list_.GetHwnd(), LB_SETCURSEL, static_cast<WPARAM>(selection), 0);
        list_.KeepScrollAfterReset(kRowHeight);
    }
    selectedWindow_ = selection >= 0 ? Records()[static_cast<size_t>(selection)].window : nullptr;
    selectedRow_ = selection;
}

bool ZWindowListView::OnNotify(const NMHDR& header, LPARAM lParam, LRESULT& result) {
    if (header.code != ListFillRow && header.code != ListClick && header.code != ListRightClick &&
        header.code != ListKeyDown && header.code != ListRowText) {
        return false;
    }
    if (!Exists()) {
        result = E_POINTER;
        return true;
    }
    if (header.code == ListFillRow) {
        result = FillRow(*reinterpret_cast<UxNmListRow*>(lParam));
    } else if (header.code == ListClick) {
        result = Click(*reinterpret_cast<const UxNmListClick*>(lParam));
    } else if (header.code == ListKeyDown) {
        result = KeyDown(*reinterpret_cast<UxNmListKey*>(lParam));
    } else if (header.code == ListRowText) {
        auto* record = reinterpret_cast<UxNmListRowText*>(lParam);
        record->text[0] = L'\0';
        if (record->row >= 0 && record->row < Count()) SetRowText(*record, Records()[static_cast<size_t>(record->row)].title);
        result = 0;
    } else {
        result = RightClick(*reinterpret_cast<const UxNmListClick*>(lParam));
    }
    return true;
}

const std::wstring& ZWindowListView::OwnerText(const std::wstring& ownerPath) {
    const auto found = ownerTexts_.find(ownerPath);
    if (found != ownerTexts_.end()) return found->second.text;
    OwnerTextEntry entry;
    entry.text = ::PathFindFileNameW(ownerPath.c_str());
    if (!ownerPath.empty()) {
        FileInfoRecord info;
        if (owner_.Context().GetFileInfo(ownerPath, info) == 0 && !info.friendlyName.empty()) {
            entry.text = info.friendlyName + L"\uFF08" + entry.text + L"\uFF09";
            entry.friendly = true;
        }
    }
    return ownerTexts_.emplace(ownerPath, std::move(entry)).first->second.text;
}

LRESULT ZWindowListView::FillRow(UxNmListRow& record) {
    const int row = record.row;
    if (row < 0 || row >= list_.GetItemCount() || row >= Count()) return E_FAIL;
    const CWindowRecord& window = Records()[static_cast<size_t>(row)];
    CAppContext& context = owner_.Context();

    list_.SetElementAttribute(kWindowIcon, "iconhandle", "0");
    list_.SetElementAttribute(kWindowIcon, "srcfile", "0");
    HICON icon = GetRowIcon(window, context);
    if (icon == nullptr) {
        list_.SetElementAttribute(kWindowIcon, "iconhandle", "0");
        list_.SetElementAttribute(kWindowIcon, "srcfile", "0");
        icon = GetFileSmallIcon(window.ownerPath, context);
        if (icon == nullptr) icon = owner_.DefaultRowIcon();
    }
    list_.SetElementAttribute(kWindowIcon, "iconhandle", IconHandleText(icon));

    list_.SetElementText(kTitle, window.title, UxTextKind::kOutside);
    list_.SetElementAttributeW(kTitle, "tip", UxOutsideText(window.title));

    list_.SetElementAttribute(kOwnerIcon, "iconhandle", "0");
    list_.SetElementAttribute(kOwnerIcon, "srcfile", "0");
    HICON ownerIcon = GetFileSmallIcon(window.ownerPath, context);
    if (ownerIcon == nullptr) ownerIcon = owner_.DefaultRowIcon();
    list_.SetElementAttribute(kOwnerIcon, "iconhandle", IconHandleText(ownerIcon));

    const std::wstring& ownerText = OwnerText(window.ownerPath);
    list_.SetElementText(kOwnerName, ownerText, UxTextKind::kOutside);
    list_.SetElementAttributeW(kOwnerName, "tip", UxOutsideText(ownerText));

    list_.SetElementText(kStatus, window.GetStatusText());
    list_.SetElementAttributeW(kStatus, "crtext", ColorToHexText(window.GetStatusColor()));

    list_.SetElementAttribute(kRowBackground, "crbg", RowBackgroundColor(record));
    return 0;
}

bool ZWindowListView::IsClickableRow(int row) const {
    return row >= 0 && row < list_.GetItemCount() && row < static_cast<int>(Records().size());
}

LRESULT ZWindowListView::Click(const UxNmListClick& record) {
    if (!IsClickableRow(record.row)) return E_FAIL;
    currentWindow_ = Records()[static_cast<size_t>(record.row)];
    if (record.elementId == kMenuButton) {
        ShowMenu();
    } else if (record.elementId == kCloseLink) {
        // A copy: the records are rebuilt every second, also while the question is open.
        const CWindowRecord target = currentWindow_;
        CloseWindowWithConfirm(target);
    }
    return 0;
}

LRESULT ZWindowListView::RightClick(const UxNmListClick& record, std::optional<POINT> at) {
    if (!IsClickableRow(record.row)) return E_FAIL;
    currentWindow_ = Records()[static_cast<size_t>(record.row)];
    ShowMenu(at);
    return 0;
}

LRESULT ZWindowListView::KeyDown(UxNmListKey& record) {
    if (!IsClickableRow(record.row)) return E_FAIL;
    // The keys do what the mouse does on the row: "Open Window" of its menu, its "Close", a right
    // click.
    UxNmListClick click{};
    click.hdr = record.hdr;
    click.row = record.row;
    if (record.key == VK_RETURN && record.modifiers == 0) {
        record.handled = 1;
        currentWindow_ = Records()[static_cast<size_t>(record.row)];
        OnMenuCommand(kOpenWindowCommand);
    } else if (record.key == VK_DELETE && record.modifiers == 0) {
        record.handled = 1;
        click.elementId = kCloseLink;
        Click(click);
    } else if (record.key == VK_APPS) {
        record.handled = 1;
        click.elementId = kMenuButton;
        RightClick(click, RowMenuPoint(list_.GetHwnd(), record.row, kRowHeight));
    }
    return 0;
}

void ZWindowListView::ShowMenu(std::optional<POINT> at) {
    if (popup_ != nullptr) owner_.TrackMenu(popup_, at);
}

void ZWindowListView::OnMenuCommand(UINT command) {
    const CWindowRecord target = currentWindow_;
    if (target.window == nullptr) return;
    switch (command) {
        case kCloseWindowCommand:
            CloseWindowWithConfirm(target);
            break;
        case kOpenWindowCommand:
            // Only the window the record named: a handle that now names another window is left alone.
            if (StillBelongsTo(target.window, target.processId)) ActivateWindow(target.window);
            break;
        case kCloseProgramCommand:
            CloseOwnerProgram(target);
            break;
        default:
            break;
    }
}

bool ZWindowListView::OwnerStillRuns(const CWindowRecord& record) {
    return owner_.FindRunningProcess(record.processId, std::wstring(), record.ownerPath) != nullptr;
}

void ZWindowListView::CloseWindowWithConfirm(const CWindowRecord& record) {
    int question = kFrozenWindowQuestion;
    const std::wstring name = ShortNameForMessage(::PathFindFileNameW(record.ownerPath.c_str()));
    const std::wstring title = ShortNameForMessage(record.title);
    if (!ClosesThroughProgramOnly(record)) {
        // A window that is already gone (or whose handle now names another program's window) has
        // nothing left to close.
        if (!StillBelongsTo(record.window, record.processId)) return;
        const CloseRequestResult result = RequestWindowClose(record.window);
        switch (result.outcome) {
            case CloseRequestOutcome::Closed:
                return;
            case CloseRequestOutcome::Asking:
                // The program asks its user first (whether to save, for example): that is no
                // failure, and its question is the user's to answer, not a reason to end it.
                TellWaitingForAnswer(name, title, result.question);
                return;
            case CloseRequestOutcome::Hung:
                question = kFrozenWindowQuestion;
                break;
            case CloseRequestOutcome::Refused:
                question = kCloseFailedQuestion;
                break;
        }
    }
    if (!OwnerStillRuns(record)) return;
    // Held open from before the question, so the process ended after a Yes is the one asked about
    // even when its id would otherwise pass to a new process while the question is open.
    CProcessTermination owner = CProcessTermination::Open(static_cast<uint32_t>(record.processId));
    // The title and the id as well as the file: with two copies of a program running, the file
    // alone does not tell which one would end.
    const std::wstring text = FormatTableString(question, {title, name, std::to_wstring(record.processId)});
    int answer = 0;
    {
        ZMainDlg::ModalScope modal(owner_);
        // The keyboard starts on No: Enter alone never ends a program.
        answer = owner_.Prompt().Ask(text, ConfirmationCaption(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    }
    if (answer != IDYES) return;
    owner.Terminate(std::wstring(), owner_.Log());
}

void ZWindowListView::TellWaitingForAnswer(const std::wstring& name, const std::wstring& title, HWND question) {
    {
        ZMainDlg::ModalScope modal(owner_);
        owner_.Prompt().Ask(FormatTableString(kWaitingForAnswerMessage, {name, title}), ConfirmationCaption(),
                            MB_OK | MB_ICONINFORMATION);
    }
    // Last, so that the question ends in front of this program's windows; and once more when the
    // focus changes that the closed box leaves queued have been handled (they would otherwise put
    // the main window back on top of it).
    if (question == nullptr || !::IsWindow(question)) return;
    BringQuestionForward(question, owner_.GetHwnd());
    questionToRaise = question;
    windowToLower = owner_.GetHwnd();
    ::SetTimer(nullptr, 0, kRaiseAgainMs, RaiseQuestionAgain);
}

void ZWindowListView::CloseOwnerProgram(const CWindowRecord& record) {
    const CProcessPerfRecord* process = owner_.FindRunningProcess(record.processId, std::wstring(), record.ownerPath);
    if (process == nullptr) return;
    CProcessItem item(*process);
    int answer = 0;
    {
        ZMainDlg::ModalScope modal(owner_);
        answer = item.ConfirmAndTerminate(owner_.Prompt(), owner_.Log());
    }
    if (answer == 1) owner_.RunProcessListRefresh();
}
