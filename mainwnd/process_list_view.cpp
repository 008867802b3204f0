#include "mainwnd/process_list_view.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "base/strings.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/row_background.h"
#include "mainwnd/row_keys.h"
#include "monitor/processes/process_actions.h"
#include "monitor/processes/wow64_guard.h"
#include "uxframework/resources/res_loader.h"
#include "uxframework/resources/outside_text.h"

namespace {

constexpr int kOpenDirectoryString = 501;
constexpr int kProcessIdString = 511;

// Row positions: collapsed and expanded.
constexpr const char* kDescriptionPos[2] = {"50,32,370,46", "50,32,-10,46"};
constexpr const char* kCpuPos[2] = {"370,22,470,36", "370,10,470,24"};
constexpr const char* kMemoryPos[2] = {"470,22,570,36", "470,10,570,24"};
constexpr const char* kDiskIoPos[2] = {"570,22,670,36", "570,10,670,24"};
constexpr const char* kClosePos[2] = {"700,22,730,36", "700,10,730,24"};
constexpr const char* kMenuButtonPos[2] = {"735,22", "735,10"};

// Row backgrounds: selected, hovered, others.

std::string LinePos(int left, int right) { return std::to_string(left) + ",0," + std::to_string(right) + ",14"; }

// Icon handles are 32-bit values on every Windows; elements read them back as decimal numbers.
std::string IconHandleText(HICON icon) { return std::to_string(static_cast<int>(reinterpret_cast<INT_PTR>(icon))); }

// The process menu has something to offer: ending the program, or its file's folder and properties.
bool HasMenuEntries(const ProcessRowFacts& facts) { return facts.mayEnd || facts.fileExists; }

}  // namespace

ZProcessListView::ZProcessListView(ZMainDlg& owner)
    : owner_(owner),
      cache_([this](const CProcessItem& item) { return ResolvePath(item); },
             [this](const std::function<void()>& work) { WithFileSystem(work); }) {}

bool ZProcessListView::Create(HWND parent) {
    cache_.SetDefaultIcon(owner_.DefaultRowIcon());
    measureDc_.Reset(::CreateCompatibleDC(nullptr));
    if (!list_.Create(parent, kControlId)) return false;
    list_.LoadTemplateResource(kRowLayoutId);
    templateState_ = -1;
    list_.SetBackgroundColor(RGB(0xFF, 0xFF, 0xFF));
    menu_.Reset(UxResLoader::LoadMenuResource(kMenuResourceId));  // in the UI language
    popup_ = menu_ ? ::GetSubMenu(menu_.Get(), 0) : nullptr;
    return true;
}

std::wstring ZProcessListView::ResolvePath(const CProcessItem& item) {
    if (!owner_.IsWow64()) return item.GetPath();
    // Drawing only reads the path cache (filled by the start-up scan); a WMI query would hold the
    // paint. A process the cache does not know keeps its record's path.
    std::wstring path = owner_.CachedProcessPath(static_cast<uint32_t>(item.GetProcessId()), false);
    return path.empty() ? item.GetPath() : path;
}

CProcessItem ZProcessListView::WithActionPath(const CProcessItem& item) {
    CProcessItem target(item);
    if (owner_.IsWow64()) {
        // The path cache may have nothing (the WMI query failed, timed out or names no path): the
        // record's own path, the full image name the system gives across bitness, serves then.
        std::wstring path = owner_.CachedProcessPath(static_cast<uint32_t>(item.GetProcessId()), true);
        if (!path.empty()) target.SetPath(std::move(path));
    }
    return target;
}

void ZProcessListView::WithFileSystem(const std::function<void()>& work) {
    CWow64RedirectionScope redirection(owner_.Wow64Guard(), owner_.IsWow64());
    work();
}

void ZProcessListView::ShowRows(const std::vector<ProcessRow>& rows) {
    const int selectedRow = Exists() ? list_.GetSelectedIndex() : -1;
    const int32_t selectedProcess = selectedRow >= 0 && static_cast<size_t>(selectedRow) < shown_.size()
                                        ? shown_[static_cast<size_t>(selectedRow)].GetProcessId()
                                        : -1;
    shown_.clear();
    shown_.reserve(rows.size());
    for (const ProcessRow& row : rows) {
        if (row.record != nullptr) shown_.emplace_back(*row.record);
    }

    // The expanded and the selected row keep their processes, wherever these went.
    expandedRow_ = -1;
    int newSelection = -1;
    for (size_t i = 0; i < shown_.size(); ++i) {
        const int32_t id = shown_[i].GetProcessId();
        if (id == expandedProcessId_) expandedRow_ = static_cast<int>(i);
        if (id == selectedProcess) newSelection = static_cast<int>(i);
    }
    // The keyboard's row never vanishes under it: when its process went, the row at its place
    // takes over.
    if (newSelection < 0 && selectedRow >= 0 && !shown_.empty() && Exists() && list_.HasFocus()) {
        newSelection = std::min(selectedRow, static_cast<int>(shown_.size()) - 1);
    }
    if (expandedRow_ < 0) expandedProcessId_ = -1;

    // The facts of processes no longer shown go, once they clearly outnumber the rows.
    if (cache_.Size() > shown_.size() + 64) {
        std::unordered_set<int32_t> kept;
        for (const CProcessItem& item : shown_) kept.insert(item.GetProcessId());
        cache_.Retain([&kept](int32_t id) { return kept.count(id) != 0; });
    }

    if (!Exists()) return;
    const int count = static_cast<int>(shown_.size());
    if (list_.GetItemCount() == count) {
        ::SendMessageW(list_.GetHwnd(), LB_SETCURSEL, static_cast<WPARAM>(newSelection), 0);
        list_.RedrawAll();
        list_.RefreshHover();
    } else {
        list_.ResetRows(count);
        ::SendMessageW(list_.GetHwnd(), LB_SETCURSEL, static_cast<WPARAM>(newSelection), 0);
        list_.KeepScrollAfterReset(kNominalRowHeight);
    }
}

const std::wstring& ZProcessListView::DisplayNameOf(const CProcessPerfRecord& record) {
    return cache_.Facts(CProcessItem(record)).displayName;
}

bool ZProcessListView::OnNotify(const NMHDR& header, LPARAM lParam, LRESULT& result) {
    switch (header.code) {
        case ListFillRow:
        case ListMaxRowHeight:
        case ListMeasureRow:
        case ListClick:
        case ListRightClick:
        case ListKeyDown:
        case ListRowText:
            break;
        default:
            return false;
    }
    if (!Exists()) {
        result = E_POINTER;
        return true;
    }
    switch (header.code) {
        case ListFillRow:
            result = FillRow(*reinterpret_cast<UxNmListRow*>(lParam));
            break;
        case ListMaxRowHeight:
            reinterpret_cast<UxNmListMaxRowHeight*>(lParam)->height = kExpandedRowHeight;
            result = 0;
            break;
        case ListMeasureRow: {
            auto* record = reinterpret_cast<UxNmListRow*>(lParam);
            record->height = record->row == expandedRow_ ? kExpandedRowHeight : kRowHeight;
            result = 0;
            break;
        }
        case ListClick:
            result = Click(*reinterpret_cast<const UxNmListClick*>(lParam));
            break;
        case ListKeyDown:
            result = KeyDown(*reinterpret_cast<UxNmListKey*>(lParam));
            break;
        case ListRowText: {
            auto* record = reinterpret_cast<UxNmListRowText*>(lParam);
            record->text[0] = L'\0';
            if (record->row >= 0 && static_cast<size_t>(record->row) < shown_.size()) {
                SetRowText(*record, cache_.Facts(shown_[static_cast<size_t>(record->row)]).displayName);
            }
            result = 0;
            break;
        }
        default:
            result = RightClick(*reinterpret_cast<const UxNmListClick*>(lParam));
            break;
    }
    return true;
}

LRESULT ZProcessListView::FillRow(UxNmListRow& record) {
    const int row = record.row;
    const bool expanded = row == expandedRow_ && expandedRow_ >= 0;
    record.height = expanded ? kExpandedRowHeight : kRowHeight;
    list_.ShowElement(kExpandedPart, expanded);
    if (row < 0 || static_cast<size_t>(row) >= shown_.size()) return E_FAIL;

    // A list that was left hidden while its page shows is made visible again.
    HWND window = list_.GetHwnd();
    if (!::IsWindowVisible(window) && owner_.IsElementVisible(kControlId, true)) {
        ::SetWindowLongPtrW(window, GWL_STYLE, ::GetWindowLongPtrW(window, GWL_STYLE) | WS_VISIBLE);
    }

    const CProcessItem& item = shown_[static_cast<size_t>(row)];
    owner_.UpdateHeaderFigures();

    // The cache reads the file system with the redirection off, and asks for icons with it on.
    const ProcessRowFacts* facts = &cache_.Facts(item);
    if (expanded && facts->fileExists) facts = &cache_.MeasuredFacts(item, measureDc_.Get());
    const int state = expanded ? 1 : 0;

    // The template keeps what was written into it: the positions (and the description's class)
    // are the same for every row of a state, so they are written when the state changes.
    if (templateState_ != state) {
        list_.SetElementAttribute(kDescription, "pos", kDescriptionPos[state]);
        list_.SetElementAttribute(kDescription, "class", "filename");
        list_.SetElementAttribute(kCpu, "pos", kCpuPos[state]);
        list_.SetElementAttribute(kMemory, "pos", kMemoryPos[state]);
        list_.SetElementAttribute(kDiskIo, "pos", kDiskIoPos[state]);
        list_.SetElementAttribute(kCloseLink, "pos", kClosePos[state]);
        list_.SetElementAttribute(kMenuButton, "pos", kMenuButtonPos[state]);
        templateState_ = state;
    }

    list_.SetElementText(kName, facts->displayName, UxTextKind::kOutside);
    list_.SetElementAttributeW(kName, "tip", UxOutsideText(facts->displayName));
    list_.SetElementAttributeW(kDescription, "tip", UxOutsideText(facts->description));
    list_.SetElementText(kDescription, facts->description, UxTextKind::kOutside);
    list_.SetElementText(kCpu, item.GetCpuText());
    list_.SetElementText(kMemory, item.GetMemoryText());
    list_.SetElementText(kDiskIo, item.GetDiskIoText());

    // The expanded part (process id and path lines) shows in the expanded row only, so only that
    // row writes it.
    if (expanded) {
        list_.SetElementText(kProcessIdText,
                             FormatTableString(kProcessIdString, {std::to_wstring(item.GetProcessId())}));
        list_.SetElementAttribute(kProcessIdText, "pos", facts->fileExists ? "50,22" : "50,0");
        if (facts->fileExists) {
            list_.ShowElement(kPathText, true);
            list_.ShowElement(kOpenDirectoryLink, true);
            list_.SetElementAttribute(kPathText, "class", "filename");
            list_.SetElementAttribute(kPathText, "pos", LinePos(50, facts->pathRight));
            list_.SetElementText(kPathText, facts->pathText, UxTextKind::kLiteral);
            list_.SetElementAttributeW(kPathText, "tip", facts->pathText);
            list_.SetElementAttribute(kOpenDirectoryLink, "pos",
                                      LinePos(facts->pathRight + 20, facts->pathRight + 110));
            list_.SetElementText(kOpenDirectoryLink, FormatTableString(kOpenDirectoryString));
        } else {
            list_.ShowElement(kPathText, false);
            list_.ShowElement(kOpenDirectoryLink, false);
        }
    }

    list_.SetElementAttribute(kIcon, "iconhandle", "0");
    list_.SetElementAttribute(kIcon, "srcfile", "0");
    // Facts made before the list existed (for sorting) have no default icon in them.
    list_.SetElementAttribute(kIcon, "iconhandle", IconHandleText(facts->icon ? facts->icon : owner_.DefaultRowIcon()));

    // A row offers only what can be done to its process: no "Close" for one that is never ended,
    // no menu when none of its entries applies.
    list_.ShowElement(kCloseLink, facts->mayEnd);
    list_.ShowElement(kMenuButton, HasMenuEntries(*facts));

    list_.SetElementAttribute(kRowBackground, "crbg", RowBackgroundColor(record));
    return 0;
}

bool ZProcessListView::IsClickableRow(int row) const {
    return row >= 0 && row < list_.GetItemCount() && static_cast<size_t>(row) < shown_.size();
}

const ProcessRowFacts& ZProcessListView::SettledFacts(CProcessItem& item) {
    if (!cache_.IsCurrent(item)) owner_.SettleProcess(item);
    return cache_.MakeFacts(item);
}

LRESULT ZProcessListView::Click(const UxNmListClick& record) {
    if (!IsClickableRow(record.row)) return E_FAIL;
    // A user's action does not wait for the facts of its row.
    SettledFacts(shown_[static_cast<size_t>(record.row)]);
    // A copy: the rows may be replaced while a question is open.
    const CProcessItem item = shown_[static_cast<size_t>(record.row)];
    switch (record.elementId) {
        case kMenuButton:
            ShowMenuFor(item);
            break;
        case kOpenDirectoryLink: {
            const CProcessItem target = WithActionPath(item);
            WithFileSystem([&] { target.OpenContainingFolder(owner_.Shell()); });
            break;
        }
        case kCloseLink:
            // Only rows that show "Close" take it (Delete arrives here for every row).
            if (cache_.MakeFacts(item).mayEnd) CloseProgram(item);
            break;
        default:
            ToggleExpansion(record.row);
            break;
    }
    return 0;
}

LRESULT ZProcessListView::RightClick(const UxNmListClick& record, std::optional<POINT> at) {
    if (!IsClickableRow(record.row)) return E_FAIL;
    SettledFacts(shown_[static_cast<size_t>(record.row)]);
    ShowMenuFor(shown_[static_cast<size_t>(record.row)], at);
    return 0;
}

LRESULT ZProcessListView::KeyDown(UxNmListKey& record) {
    if (!IsClickableRow(record.row)) return E_FAIL;
    // The keys do what the mouse does on the row: a click on its name, on "Close", a right click.
    UxNmListClick click{};
    click.hdr = record.hdr;
    click.row = record.row;
    const int row = record.row;
    if (record.key == VK_RETURN && record.modifiers == 0) {
        record.handled = 1;
        click.elementId = kName;
        Click(click);
        // An expanded row grows downwards: all of it is brought into view.
        if (Exists() && row < list_.GetItemCount()) {
            ::SendMessageW(list_.GetHwnd(), UXLB_ENSUREVISIBLE, static_cast<WPARAM>(row), 0);
        }
    } else if (record.key == VK_DELETE && record.modifiers == 0) {
        record.handled = 1;
        click.elementId = kCloseLink;
        Click(click);
    } else if (record.key == VK_APPS) {
        record.handled = 1;
        click.elementId = kMenuButton;
        RightClick(click, RowMenuPoint(list_.GetHwnd(), row, kRowHeight));
    }
    return 0;
}

void ZProcessListView::ToggleExpansion(int row) {
    if (row == expandedRow_) {
        expandedRow_ = -1;
        expandedProcessId_ = -1;
        ::SendMessageW(list_.GetHwnd(), LB_SETITEMHEIGHT, static_cast<WPARAM>(row), kRowHeight);
    } else {
        expandedRow_ = row;
        expandedProcessId_ = shown_[static_cast<size_t>(row)].GetProcessId();
        ::SendMessageW(list_.GetHwnd(), LB_SETITEMHEIGHT, static_cast<WPARAM>(row), kExpandedRowHeight);
    }
    // Every row is filled again: the one that held the template changes its look.
    list_.RedrawAll();
    list_.RefreshHover();
}

void ZProcessListView::ShowMenuFor(const CProcessItem& item, std::optional<POINT> at) {
    if (popup_ == nullptr) return;
    const ProcessRowFacts& facts = cache_.MakeFacts(item);
    if (!HasMenuEntries(facts)) return;
    const auto enable = [this](UINT command, bool enabled) {
        ::EnableMenuItem(popup_, command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    };
    enable(kCloseProgramCommand, facts.mayEnd);
    enable(kOpenDirectoryCommand, facts.fileExists);
    enable(kPropertiesCommand, facts.fileExists);
    menuProcess_ = item;
    owner_.TrackMenu(popup_, at);
}

void ZProcessListView::CloseProgram(const CProcessItem& item) {
    // A process that ended since the list was drawn, or whose id now belongs to another program, is
    // not asked about: the list just catches up.
    if (owner_.FindRunningProcess(item.GetProcessId(), item.GetName(), item.GetPath()) == nullptr) {
        owner_.RunProcessListRefresh();
        return;
    }
    // The question is prepared from the file system with the redirection off, and asked with it
    // on: its message loop runs the timers, which sample, look up paths and load icons.
    CProcessItem target = WithActionPath(item);
    CProcessItem::TerminationQuestion question;
    WithFileSystem([&] { question = target.PrepareTermination(owner_.Log()); });
    int answer = 0;
    {
        ZMainDlg::ModalScope modal(owner_);
        answer = target.AskAndTerminate(question, owner_.Prompt(), owner_.Log());
    }
    if (answer == 1) owner_.RunProcessListRefresh();
}

void ZProcessListView::OnMenuCommand(UINT command) {
    if (command != kCloseProgramCommand && command != kOpenDirectoryCommand && command != kPropertiesCommand) return;
    if (menuProcess_.GetProcessId() < 0) return;
    if (command == kCloseProgramCommand) {
        CloseProgram(CProcessItem(menuProcess_));
        return;
    }
    const CProcessItem item = WithActionPath(menuProcess_);
    WithFileSystem([&] {
        if (command == kOpenDirectoryCommand) {
            item.OpenContainingFolder(owner_.Shell());
        } else {
            item.ShowFileProperties(owner_.Shell());
        }
    });
}
