// The list box as a real window inside an owner window that answers and records its notifications:
// the list-box messages, the scroll bar, deferred redraw, painting only visible rows, mouse routing
// per row (hover, click, double click, right click, tooltips) and resets that keep the scroll.
#include <windows.h>
// windows.h first: commctrl.h needs its types.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/gdi_guards.h"
#include "base/strings.h"
#include "common/bitmap_file.h"
#include "uxframework/listbox/listbox.h"
#include "uxframework/resources/style.h"
#include "uxframework/skins/skin_pool.h"
#include "uxframework/elements/window_registry.h"

namespace {

constexpr int kListId = 113;
constexpr int kRowHeight = 30;
constexpr int kListWidth = 300;
// 150 pixels hold exactly five rows of 30. The counts of filled rows, the scroll ends and the page
// steps in the tests below all follow from these sizes, so changing one means working those
// numbers out again.
constexpr int kListHeight = 150;
constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);
// The three row colours differ from each other, so one background pixel tells whether a row was
// painted plain, hovered or selected.
constexpr COLORREF kHoverColor = RGB(0xF5, 0xFB, 0xFF);
constexpr COLORREF kSelectedColor = RGB(0xEC, 0xF9, 0xFF);

// A row: background panel 100 with the name 101, a description without id, a check box 103, a
// "Close" link 102 at the right edge that carries a tip, and a separator line along the bottom.
const char kTemplate[] =
    "<listitem height=\"30\">"
    "<dlg id=\"100\" pos=\"0,0,-0,-0\" crbg=\"FFFFFF\">"
    "<text id=\"101\" class=\"lbname\" pos=\"8,0,150,-0\">name</text>"
    "<text class=\"lbdesc\" pos=\"150,0,200,-0\">detail</text>"
    "<check id=\"103\" pos=\"205,7,221,23\"></check>"
    "<link id=\"102\" class=\"lblink\" pos=\"-60,5,-8,-5\" tip=\"Close this program\">Close</link>"
    "<hr pos=\"0,-1,-0,-1\" crbg=\"E5E5E5\"/>"
    "</dlg>"
    "</listitem>";

// Both link colours have a blue channel far above the red one (D7 against 2F, A3 against 1D). The
// search for the underline in the colour test depends on that.
const char kStyles[] =
    "<style>"
    "<class name=\"lbname\" crtext=\"333333\" font=\"0004\" textmode=\"24\"/>"
    "<class name=\"lbdesc\" crtext=\"808080\" textmode=\"24\"/>"
    "<class name=\"lblink\" crtext=\"2F7BD7\" crhover=\"1D5BA3\" hoverfont=\"0002\" cursor=\"hand\""
    " textmode=\"25\"/>"
    "</style>";

// One entry of the owner's log. Fields that a notification does not carry stay 0, and row is -1
// where it names no row. hover and selected are filled for the measure and fill notifications,
// element for the clicks.
struct Notice {
    UINT code;
    int row;
    int hover;
    int selected;
    int element;
    int key = 0;        // ListKeyDown
    int modifiers = 0;  // ListKeyDown
};

// The owner: answers the list's questions like the main window does and writes down every
// notification, and every row index the list named that does not exist.
class ListOwner {
public:
    ListOwner() {
        static const wchar_t* kClass = L"ListBoxTestOwner";
        // A window class name can be registered just once per process, while an owner is created
        // for more than one test suite. The flag keeps later owners from registering it again.
        static bool registered = false;
        if (!registered) {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = &ListOwner::Proc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
            wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
            wc.lpszClassName = kClass;
            ::RegisterClassExW(&wc);
            registered = true;
        }
        // The object passes itself as the creation parameter, which Proc picks up in WM_NCCREATE.
        // WS_CLIPCHILDREN keeps the owner's white background from being painted over the list,
        // whose pixels some tests read back.
        hwnd = ::CreateWindowExW(0, kClass, L"owner", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40, 420, 300,
                                 nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
    }
    // Proc still runs for this object while the window is being destroyed, so the window has to go
    // before the members do.
    ~ListOwner() {
        if (hwnd) ::DestroyWindow(hwnd);
    }

    int Count(UINT code) const {
        return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const Notice& n) { return n.code == code; }));
    }
    int Count(UINT code, int row) const {
        return static_cast<int>(
            std::count_if(log.begin(), log.end(), [&](const Notice& n) { return n.code == code && n.row == row; }));
    }
    // The clicks in order of arrival, without the measure and fill notices that surround them. It
    // is a copy, so clearing the log afterwards does not change it.
    std::vector<Notice> Clicks() const {
        std::vector<Notice> clicks;
        for (const Notice& n : log) {
            if (n.code == ListClick || n.code == ListDoubleClick || n.code == ListRightClick) clicks.push_back(n);
        }
        return clicks;
    }
    // A test lists just the leading rows it wants different: heights = {60} makes row 0 60 high
    // and leaves the others at kRowHeight. Negative indexes get the default as well.
    int RowHeight(int row) const {
        return row >= 0 && static_cast<std::size_t>(row) < heights.size() ? heights[static_cast<std::size_t>(row)]
                                                                          : kRowHeight;
    }

    HWND hwnd = nullptr;
    // Set while a list lives. With null here, Proc passes notifications on to the default
    // handling, so it has to be cleared before the list object is destroyed.
    CUxListBox* list = nullptr;
    std::vector<Notice> log;
    std::vector<int> heights;  // rows not listed are kRowHeight high
    int outOfRange = 0;        // notifications naming a row the list does not have
    // The owner's own data for the check boxes. It grows when a box is clicked, and a row past its
    // end counts as unchecked.
    std::vector<bool> checked;
    std::function<void(int row)> onFill;  // runs inside the fill notification
    std::vector<std::wstring> names;      // answers to ListRowText; rows not listed show no name
    bool takeKeys = true;                 // answer ListKeyDown as handled
    std::vector<Notice> Keys() const {
        std::vector<Notice> keys;
        for (const Notice& n : log) {
            if (n.code == ListKeyDown) keys.push_back(n);
        }
        return keys;
    }

private:
    // The object pointer is kept in the window's user data from WM_NCCREATE on. Windows can send a
    // message before that one, and self is then still null, which the test below allows for.
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        }
        auto* self = reinterpret_cast<ListOwner*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // Notifications are matched by the sending window, so those of another control are not
        // read as list records. The cast in OnListNotify relies on this check.
        if (message == WM_NOTIFY && self && self->list) {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->hwndFrom == self->list->GetHwnd()) return self->OnListNotify(header);
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }

    // Answers one notification and logs it. The row count is asked from the list when the
    // notification arrives, so outOfRange judges a row against the rows that exist at that moment,
    // even in tests that remove rows halfway through.
    LRESULT OnListNotify(const NMHDR* header) {
        const int count = static_cast<int>(::SendMessageW(list->GetHwnd(), LB_GETCOUNT, 0, 0));
        EXPECT_EQ(header->idFrom, static_cast<UINT_PTR>(kListId));
        switch (header->code) {
            case ListFillRow:
            case ListMeasureRow: {
                // The answer travels back in the sender's own record, hence the cast. WM_NOTIFY is
                // handled before the sender goes on, so the record is still alive here.
                auto* record = const_cast<UxNmListRow*>(reinterpret_cast<const UxNmListRow*>(header));
                // Logged before onFill runs. If onFill causes further notifications, they come
                // after this one in the log, which keeps it in order of arrival.
                log.push_back({header->code, record->row, record->isHoverRow, record->isSelectedRow, 0});
                if (record->row < 0 || record->row >= count) ++outOfRange;
                record->height = RowHeight(record->row);
                // Runs before the template's elements are set and may change the rows. From here
                // on count can be out of date, so nothing below uses it.
                if (header->code == ListFillRow && onFill) onFill(record->row);
                if (header->code == ListFillRow) {
                    list->SetElementText(101, base::FormatW(L"Process %d", record->row));
                    // Hover is tested first, so a row that is both hovered and selected gets the
                    // hover colour.
                    list->SetElementColor(100, "crbg",
                                          record->isHoverRow      ? kHoverColor
                                          : record->isSelectedRow ? kSelectedColor
                                                                  : kWhite);
                    // The size test comes first because the vector holds no entry for rows that
                    // were not clicked.
                    const bool on = static_cast<std::size_t>(record->row) < checked.size() &&
                                    checked[static_cast<std::size_t>(record->row)];
                    if (CUxWindow* check = list->GetTemplate().FindChildById(103)) {
                        // The first argument sets the bit and the second clears it, so both
                        // outcomes are written. The same template serves one row after another and
                        // would otherwise carry a checked box over to the next row.
                        check->ModifyState(on ? UX_STATE_CHECKED : 0, on ? 0 : UX_STATE_CHECKED);
                    }
                }
                return 0;
            }
            case ListMaxRowHeight: {
                auto* record = const_cast<UxNmListMaxRowHeight*>(reinterpret_cast<const UxNmListMaxRowHeight*>(header));
                log.push_back({header->code, -1, 0, 0, 0});
                record->height = kRowHeight;
                return 0;
            }
            case ListClick:
            case ListDoubleClick:
            case ListRightClick: {
                const auto* record = reinterpret_cast<const UxNmListClick*>(header);
                log.push_back({header->code, record->row, 0, 0, record->elementId});
                if (record->row < 0 || record->row >= count) ++outOfRange;
                // Just the single click toggles; the double click that can follow it leaves the
                // value alone. The vector is grown to row + 1 first, so a click on row 1 of an
                // empty vector makes two entries, both false, and then turns the second to true.
                if (header->code == ListClick && record->elementId == 103) {
                    if (checked.size() <= static_cast<std::size_t>(record->row)) {
                        checked.resize(static_cast<std::size_t>(record->row) + 1);
                    }
                    checked[static_cast<std::size_t>(record->row)] = !checked[static_cast<std::size_t>(record->row)];
                }
                return 0;
            }
            case ListKeyDown: {
                auto* record = const_cast<UxNmListKey*>(reinterpret_cast<const UxNmListKey*>(header));
                Notice notice{header->code, record->row, 0, 0, 0};
                notice.key = record->key;
                notice.modifiers = record->modifiers;
                log.push_back(notice);
                // Unlike the other notifications, a key may come with row -1, for a list without a
                // focused row.
                if (record->row < -1 || record->row >= count) ++outOfRange;
                record->handled = takeKeys ? 1 : 0;
                return 0;
            }
            case ListRowText: {
                auto* record = const_cast<UxNmListRowText*>(reinterpret_cast<const UxNmListRowText*>(header));
                // This question is not put in the log, so tests that compare log entries need not
                // allow for searches.
                if (record->row < 0 || record->row >= count) ++outOfRange;
                if (record->row >= 0 && static_cast<std::size_t>(record->row) < names.size()) {
                    // The copy is cut to the record's buffer and ends with a terminator. For a row
                    // without a name the buffer stays as the list passed it.
                    lstrcpynW(record->text, names[static_cast<std::size_t>(record->row)].c_str(),
                              static_cast<int>(std::size(record->text)));
                }
                return 0;
            }
            default:
                // Codes not handled above are logged too, so an unexpected notification makes a
                // test that demands an empty log fail.
                log.push_back({header->code, -1, 0, 0, 0});
                return 0;
        }
    }
};

// Handles what is queued and returns when nothing is left, instead of waiting for more. Posted
// keys and pending paints have taken effect after it, while input still on its way from the system
// may not have arrived.
void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// Gives each test a new list with the template loaded, inside an owner that lives as long as the
// suite. The helpers work on list_ and send messages directly, so their effects can be checked on
// the next line. Tests read the results from the list itself, from its pixels or from the owner's
// log.
class ListBoxWindowTest : public ::testing::Test {
protected:
    // One owner window for the whole suite: destroying a shown top-level window costs seconds
    // under Wine without a window manager.
    static void SetUpTestSuite() {
        // The styles are loaded once, so a test that loads others has to put these back. The
        // keyboard suite inherits both suite functions and thus loads them again and gets an owner
        // of its own.
        UxStylePool::LoadFromXml(kStyles);
        sharedOwner_ = new ListOwner();
    }
    static void TearDownTestSuite() {
        delete sharedOwner_;
        sharedOwner_ = nullptr;
    }

    void SetUp() override {
        owner_ = sharedOwner_;
        ASSERT_TRUE(owner_ && owner_->hwnd);
        // The owner outlives the test, so whatever an earlier test recorded or configured is put
        // back to its default here, before the new list can send anything.
        owner_->log.clear();
        owner_->heights.clear();
        owner_->checked.clear();
        owner_->outOfRange = 0;
        owner_->onFill = nullptr;
        owner_->names.clear();
        owner_->takeKeys = true;
        list_ = std::make_unique<CUxNetMonitorListBox>();
        // Set before the window is created, so that notifications reach the owner from the first
        // one on and the first layout gets its heights.
        owner_->list = list_.get();
        ASSERT_TRUE(list_->Create(owner_->hwnd, kListId));
        ASSERT_TRUE(list_->LoadTemplate(kTemplate));
        ::MoveWindow(Hwnd(), 10, 10, kListWidth, kListHeight, TRUE);
        ::ShowWindow(Hwnd(), SW_SHOWNA);
        ::UpdateWindow(owner_->hwnd);
        Pump();
    }
    void TearDown() override {
        ::ReleaseCapture();
        // Cleared before the list is destroyed, so that messages sent during destruction do not
        // make Proc call into an object that is going away.
        owner_->list = nullptr;
        list_.reset();
        Pump();
    }

    HWND Hwnd() const { return list_->GetHwnd(); }
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ::SendMessageW(Hwnd(), message, wParam, lParam);
    }
    // Sets the row count, forces the pending layout and paint to happen now, and then drops the
    // notices they caused. After it the log holds just what the test itself brings about, and the
    // row rectangles can be relied on.
    void Reset(int rows) {
        list_->ResetRows(rows);
        ::UpdateWindow(Hwnd());
        owner_->log.clear();
    }
    // Narrower than kListWidth while a scroll bar shows, so it is asked anew whenever the bar may
    // have come or gone.
    int ClientWidth() const {
        RECT r;
        ::GetClientRect(Hwnd(), &r);
        return r.right;
    }
    SCROLLINFO ScrollInfo() const {
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_ALL;
        ::GetScrollInfo(Hwnd(), SB_VERT, &info);
        return info;
    }
    // Reads the window style, which Windows changes when the bar is shown or hidden. The scroll
    // range alone would not tell, as it can outlast the bar.
    bool HasBar() const { return (::GetWindowLongPtrW(Hwnd(), GWL_STYLE) & WS_VSCROLL) != 0; }
    RECT Rect(int row) {
        // The -1 edges cannot be taken for a real row at the top: they remain when the list
        // refuses the index.
        RECT r{-1, -1, -1, -1};
        Send(LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    // Where a row's "Close" text, name and check box are, in list client coordinates.
    POINT CloseAt(int row) { return POINT{ClientWidth() - 30, Rect(row).top + 15}; }
    // In the template 40 lies within the name (8 to 150), 213 within the check box (205 to 221)
    // and 180 within the element without an id (150 to 200). 15 is half a row. The points come
    // from the row's present rectangle, so one stored before a scroll no longer hits its row
    // afterwards.
    POINT NameAt(int row) { return POINT{40, Rect(row).top + 15}; }
    POINT CheckAt(int row) { return POINT{213, Rect(row).top + 15}; }
    POINT NoIdAt(int row) { return POINT{180, Rect(row).top + 15}; }

    // The mouse message a user's move produces, with the cursor really there so that the leave
    // tracking sees it inside the list.
    void Move(POINT p, WPARAM keys = 0) {
        // The cursor is placed in screen coordinates while the message carries client coordinates,
        // so the conversion works on a copy and p stays as it was.
        POINT screen = p;
        ::ClientToScreen(Hwnd(), &screen);
        ::SetCursorPos(screen.x, screen.y);
        Send(WM_MOUSEMOVE, keys, MAKELPARAM(p.x, p.y));
    }
    // A press or release does not place the cursor. The tests call Move first, so that the list
    // already has its hovered row and element when the button arrives.
    void Down(POINT p, UINT message = WM_LBUTTONDOWN) { Send(message, MK_LBUTTON, MAKELPARAM(p.x, p.y)); }
    void Up(POINT p, UINT message = WM_LBUTTONUP) { Send(message, 0, MAKELPARAM(p.x, p.y)); }
    void Click(POINT p) {
        Move(p);
        Down(p);
        Up(p);
    }
    // Asks the tooltip control for the text it holds at the moment. An empty result means that the
    // element under the mouse has no tip or that nothing is hovered.
    std::wstring TipText() {
        wchar_t buffer[128] = L"";
        TOOLINFOW tool{};
        // The V2 size leaves out the member added to the structure later. Older versions of the
        // common controls reject the full size, and the text would then stay empty.
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        // A tool is found by its window together with its id. Both have to match what the list
        // registered: the owner's window and the list's window handle as the id.
        tool.hwnd = owner_->hwnd;
        tool.uId = reinterpret_cast<UINT_PTR>(Hwnd());
        tool.lpszText = buffer;
        ::SendMessageW(list_->GetTooltip(), TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&tool));
        return buffer;
    }
    // The list reports hovered and pushed elements by handle, not by template id, so the tests
    // translate the id first. 0 stands for an element that was not found, and the list also uses
    // it for no element.
    UINT ElementHandle(int id) {
        CUxWindow* element = list_->GetTemplate().FindChildById(id);
        return element ? element->GetHandle() : 0;
    }

    static ListOwner* sharedOwner_;
    ListOwner* owner_ = nullptr;
    std::unique_ptr<CUxNetMonitorListBox> list_;
};

ListOwner* ListBoxWindowTest::sharedOwner_ = nullptr;

// --- the list-box messages ---

TEST_F(ListBoxWindowTest, ListBoxMessagesKeepItemsAndSelectionTogether) {
    // Adding a string answers the index of the new row, so the first three answers are 0, 1 and 2.
    EXPECT_EQ(Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"a")), 0);
    EXPECT_EQ(Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"b")), 1);
    EXPECT_EQ(Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"c")), 2);
    EXPECT_EQ(Send(LB_GETCOUNT), 3);

    // The selection stays on its item when rows go in or out above it.
    Send(LB_SETCURSEL, 2);
    EXPECT_EQ(Send(LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(L"first")), 0);
    EXPECT_EQ(Send(LB_GETCURSEL), 3);
    // With four rows, index 4 still means append and is accepted. 9 would leave a gap and is
    // refused without adding a row, as the next answer shows.
    EXPECT_EQ(Send(LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>(L"past the end")), LB_ERR);
    EXPECT_EQ(Send(LB_INSERTSTRING, 4, reinterpret_cast<LPARAM>(L"at the end")), 4);
    // Deleting answers how many rows are left, here four of five. The row that goes lies above the
    // selection, so index 3 becomes 2 and still names the item "c".
    EXPECT_EQ(Send(LB_DELETESTRING, 0), 4);
    EXPECT_EQ(Send(LB_GETCURSEL), 2);
    EXPECT_EQ(Send(LB_DELETESTRING, 7), LB_ERR);
    // This deletes the selected row itself. The selection becomes -1 and does not pass to the row
    // that moves up into index 2.
    EXPECT_EQ(Send(LB_DELETESTRING, 2), 3);
    EXPECT_EQ(Send(LB_GETCURSEL), -1);
    ASSERT_EQ(Send(LB_GETCOUNT), 3);

    // Item data is 32 bits, signed values come back as they went in; bad indexes answer 0.
    EXPECT_EQ(Send(LB_SETITEMDATA, 1, -7), 1);
    EXPECT_EQ(Send(LB_GETITEMDATA, 1), -7);
    EXPECT_EQ(Send(LB_SETITEMDATA, 3, 5), LB_ERR);
    EXPECT_EQ(Send(LB_GETITEMDATA, 3), 0);
    // WPARAM is unsigned, so -1 arrives as a very large number. It has to be caught as a bad index
    // like 3 above.
    EXPECT_EQ(Send(LB_GETITEMDATA, static_cast<WPARAM>(-1)), 0);

    // Rows are laid out one under the other at the owner's heights.
    const RECT r1 = Rect(1);
    EXPECT_EQ(r1.top, kRowHeight);
    EXPECT_EQ(r1.bottom, 2 * kRowHeight);
    EXPECT_EQ(r1.right, ClientWidth());
    EXPECT_EQ(Send(LB_GETITEMHEIGHT, 1), kRowHeight);
    EXPECT_EQ(Send(LB_GETITEMHEIGHT, 3), 0);
    // The odd values show whether a refused request wrote to the caller's rectangle.
    RECT untouched{1, 2, 3, 4};
    EXPECT_EQ(Send(LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&untouched)), LB_ERR);
    EXPECT_EQ(untouched.left, 1);
    EXPECT_EQ(Send(LB_SETITEMHEIGHT, 1, -3), LB_ERR);
    EXPECT_EQ(Send(LB_SETITEMHEIGHT, 5, 10), LB_ERR);

    // y = 45 lies in row 1, which spans 30 to 60. y = 92 is just below the last row, which ends at
    // 90. The answer there is -1, where a standard list box would name the nearest item and set a
    // flag.
    EXPECT_EQ(Send(LB_ITEMFROMPOINT, 0, MAKELPARAM(10, 45)), 1);
    EXPECT_EQ(Send(LB_ITEMFROMPOINT, 0, MAKELPARAM(10, 3 * kRowHeight + 2)), -1);

    // A column width replaces the client width as the right edge of the rows, and -1 goes back to
    // following the client area.
    Send(LB_SETCOLUMNWIDTH, 120);
    EXPECT_EQ(Rect(2).right, 120);
    Send(LB_SETCOLUMNWIDTH, static_cast<WPARAM>(-1));
    EXPECT_EQ(Rect(2).right, ClientWidth());

    // A count that cannot be held is refused and leaves the rows alone.
    EXPECT_EQ(Send(LB_SETCOUNT, static_cast<WPARAM>(-1)), LB_ERRSPACE);
    EXPECT_EQ(Send(LB_GETCOUNT), 3);

    Send(LB_RESETCONTENT);
    EXPECT_EQ(Send(LB_GETCOUNT), 0);
    EXPECT_EQ(Send(LB_GETCURSEL), -1);
    EXPECT_EQ(owner_->outOfRange, 0);
}

// --- layout and scrolling ---

TEST_F(ListBoxWindowTest, ScrollBarAppearsWhenRowsOverflowAndGoesWhenTheyFitAgain) {
    // Taken before there are rows, hence without a bar. It is the width that rows must return to
    // at the end.
    const int fullWidth = ClientWidth();
    Reset(3);  // 3 * 30 + 5 fits in 150
    EXPECT_FALSE(HasBar());
    EXPECT_EQ(Rect(2).right, fullWidth);

    // The message adds rows to those already there, 3 + 5 = 8, where a standard list box would
    // take the number as the new total.
    Send(LB_SETCOUNT, 5);  // 8 rows: 245 pixels
    ASSERT_TRUE(HasBar());
    const SCROLLINFO info = ScrollInfo();
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 8 * kRowHeight + 5);
    EXPECT_EQ(static_cast<int>(info.nPage), kListHeight);
    EXPECT_LT(ClientWidth(), fullWidth);
    EXPECT_EQ(Rect(7).right, ClientWidth()) << "rows take the width left beside the bar";

    // The wheel delta is the signed high word, so a negative value goes through WORD to keep its
    // bits. Scrolling 240 down would pass the end at 245 - 150 = 95, so the offset stops at -95.
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), 0);
    EXPECT_EQ(list_->GetScrollOffset(), -(8 * kRowHeight + 5 - kListHeight));
    EXPECT_EQ(Rect(0).top, list_->GetScrollOffset());

    // Three rows need 3 * 30 + 5 = 95 pixels and fit again. Without setting the offset back to 0,
    // the remaining rows would stay shifted up by 95 with no bar to bring them back.
    for (int i = 0; i < 5; ++i) Send(LB_DELETESTRING, 0);
    EXPECT_FALSE(HasBar());
    EXPECT_EQ(list_->GetScrollOffset(), 0);
    EXPECT_EQ(Rect(0).top, 0);
    EXPECT_EQ(Rect(2).right, fullWidth);
}

TEST_F(ListBoxWindowTest, WheelNotchScrollsOneHundredTwentyAndScrollRequestsAQuarterPage) {
    Reset(20);  // 605 pixels in 150
    ASSERT_TRUE(HasBar());
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(ScrollInfo().nPos, 120);
    EXPECT_EQ(Rect(0).top, -120);
    Send(WM_VSCROLL, SB_LINEDOWN);
    // The division is whole: 150 / 4 = 37. The positions run 120, 157, 194, and the two requests
    // upwards return exactly to 120.
    EXPECT_EQ(ScrollInfo().nPos, 120 + kListHeight / 4);
    Send(WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(ScrollInfo().nPos, 120 + 2 * (kListHeight / 4));
    Send(WM_VSCROLL, SB_PAGEUP);
    Send(WM_VSCROLL, SB_LINEUP);
    EXPECT_EQ(ScrollInfo().nPos, 120);
    EXPECT_EQ(list_->GetLastScrollRequest(), SB_LINEUP);

    // 600 up from position 120 stops at 0. The next wheel message goes 6000 down, which still fits
    // the signed word, and stops at 605 - 150 = 455.
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 120 * 5), 0);
    EXPECT_EQ(ScrollInfo().nPos, 0);
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120 * 50)), 0);
    EXPECT_EQ(ScrollInfo().nPos, 605 - kListHeight);
    EXPECT_EQ(Rect(19).bottom, kListHeight - 5) << "the last row ends above the bottom padding";
    {
        // The whole window, scroll bar included, for people to look at.
        ::RedrawWindow(Hwnd(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(kListWidth, kListHeight);
        // The picture is copied by screen position, because the scroll bar is outside the client
        // area and a copy of the client area would lack it.
        base::WindowDc dc(nullptr);
        POINT origin{0, 0};
        ::ClientToScreen(Hwnd(), &origin);
        ::BitBlt(canvas.Dc(), 0, 0, kListWidth, kListHeight, dc.Get(), origin.x, origin.y, SRCCOPY);
        SaveCanvasForReview(canvas, L"listbox_scrolled");
    }

    // Bringing a row into view: an upper row aligns its top, a lower one its bottom.
    Send(UXLB_ENSUREVISIBLE, 2);
    // From the end at 455, row 2 (60 to 90 in the content) is above the view and goes to its top,
    // making the position 60. Row 10 (300 to 330) then lies below the view and its bottom goes to
    // 150, making the position 180.
    EXPECT_EQ(Rect(2).top, 0);
    Send(UXLB_ENSUREVISIBLE, 10);
    EXPECT_EQ(Rect(10).bottom, kListHeight);
    const int offset = list_->GetScrollOffset();
    // 20 is the row count, the first index that names no row.
    Send(UXLB_ENSUREVISIBLE, 20);  // no such row
    EXPECT_EQ(list_->GetScrollOffset(), offset);
}

TEST_F(ListBoxWindowTest, WithRedrawOffChangesPaintNothingUntilItIsOnAgain) {
    Reset(2);
    // The answer is the setting before the call: 1 here, as redraw was on, and 0 when it is
    // switched on again below.
    EXPECT_EQ(Send(UXLB_SETREDRAW, 0), 1);
    Send(LB_SETCOUNT, 40);
    Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"x"));
    Send(LB_SETITEMHEIGHT, 0, 12);
    // Explicit redraw requests and an ordinary paint are both tried here. If one of them got
    // through, it would leave a measure or fill notice in the log.
    Send(UXLB_REDRAW, 1, 1);
    list_->RedrawRow(1, true);
    ::InvalidateRect(Hwnd(), nullptr, FALSE);
    ::UpdateWindow(Hwnd());
    EXPECT_TRUE(owner_->log.empty()) << "no row was measured or filled";

    EXPECT_EQ(Send(UXLB_SETREDRAW, 1), 0);
    // Switching redraw on draws nothing by itself. The rows are measured with the next paint,
    // which the two calls below bring about.
    EXPECT_TRUE(owner_->log.empty());
    ::InvalidateRect(Hwnd(), nullptr, FALSE);
    ::UpdateWindow(Hwnd());
    // 2 + 40 + 1 = 43 rows, each asked for once even though three changes were made in the
    // meantime.
    EXPECT_EQ(owner_->Count(ListMeasureRow), 43);
    EXPECT_TRUE(HasBar());
    EXPECT_EQ(owner_->outOfRange, 0);
}

// --- painting ---

TEST_F(ListBoxWindowTest, OnlyVisibleRowsAreFilledAndAHoverRepaintDoesNotAskTheOwnerAgain) {
    Reset(100);
    list_->RedrawAll();
    // 150 pixels of 30-pixel rows: rows 0 to 4 show.
    EXPECT_EQ(owner_->Count(ListFillRow), 5);
    for (int row = 0; row < 5; ++row) EXPECT_EQ(owner_->Count(ListFillRow, row), 1) << row;

    // Hovering fills the template with row 1 and leaves it there. The log is cleared afterwards,
    // so that this fill does not count below.
    Move(NameAt(1));
    ASSERT_EQ(list_->GetHoverRow(), 1);
    EXPECT_EQ(list_->GetTemplateRow(), 1);
    owner_->log.clear();
    list_->RedrawRow(1, false);
    EXPECT_EQ(owner_->Count(ListFillRow), 0) << "the template still holds the hovered row";
    // Row 3 is not the one in the template, so its data has to be fetched from the owner before it
    // can be drawn.
    list_->RedrawRow(3, false);
    EXPECT_EQ(owner_->Count(ListFillRow, 3), 1);
    list_->RedrawRow(99, false);  // scrolled out of view: nothing to draw
    list_->RedrawRow(100, true);  // no such row
    list_->RedrawRow(-1, true);
    // Still the one fill of row 3: the three calls since then added none, whether the row was out
    // of view or did not exist.
    EXPECT_EQ(owner_->Count(ListFillRow), 1);
    EXPECT_EQ(owner_->outOfRange, 0);
}

TEST_F(ListBoxWindowTest, HiddenListDrawsNoRowUntilItShowsAndRedrawsItsFrameOnlyWhenTheBarChanges) {
    Reset(100);
    ::ShowWindow(Hwnd(), SW_HIDE);
    owner_->log.clear();
    // All 100 rows are measured here because the scroll range depends on their sum. Filling is
    // left out, as nothing would be seen of it.
    list_->RedrawAll();
    list_->RedrawRow(2, true);
    EXPECT_EQ(owner_->Count(ListFillRow), 0) << "nothing of a hidden list is drawn";
    EXPECT_EQ(owner_->Count(ListMeasureRow), 100) << "its layout is still made";

    // Shown again, it paints every visible row at once.
    ::ShowWindow(Hwnd(), SW_SHOWNA);
    ::UpdateWindow(Hwnd());
    EXPECT_EQ(owner_->Count(ListFillRow), 5);
    base::MemoryCanvas shot = base::MemoryCanvas::CreateDib(kListWidth, kListHeight);
    {
        base::WindowDc dc(Hwnd());
        ::BitBlt(shot.Dc(), 0, 0, kListWidth - 30, kListHeight, dc.Get(), 0, 0, SRCCOPY);
    }
    ::GdiFlush();
    // The separator is drawn on the last pixel line of the row, y = 29, and x = 20 is away from
    // the edges. The index is y * width + x, with the canvas width as the line length. The mask
    // drops the top byte, which holds no colour.
    EXPECT_EQ(shot.Bits()[static_cast<size_t>(kRowHeight - 1) * kListWidth + 20] & 0xFFFFFF, 0xE5E5E5u)
        << "the first row's separator is on screen";

    // A redraw that leaves the scroll bar as it was changes no frame; one that changes it does.
    SCROLLINFO before = ScrollInfo();
    list_->RedrawAll();
    EXPECT_EQ(ScrollInfo().nMax, before.nMax);
    // Doubling the heights takes the content from 3005 to 6005 pixels. The redraw has to measure
    // again for the range to follow, as the number of rows is the same.
    owner_->heights.assign(100, 2 * kRowHeight);
    list_->RedrawAll();
    EXPECT_GT(ScrollInfo().nMax, before.nMax) << "the bar follows the new heights";
    EXPECT_TRUE(HasBar());
}

TEST_F(ListBoxWindowTest, HoveredAndSelectedRowsShowTheirColours) {
    // Differs slightly from the white of the rows, so that the area below the last row can be told
    // from an unfilled row.
    list_->SetBackgroundColor(RGB(0xFB, 0xFB, 0xFD));
    Reset(4);
    Click(NameAt(2));  // selects row 2
    // The click left the mouse on row 2, which would show the hover colour there. Moving to row 1
    // lets row 2 show its selection colour.
    Move(CloseAt(1));  // hovers row 1 and its link
    ::UpdateWindow(Hwnd());

    const int width = ClientWidth();
    base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(width, kListHeight);
    ASSERT_TRUE(canvas);
    {
        base::WindowDc dc(Hwnd());
        ::BitBlt(canvas.Dc(), 0, 0, width, kListHeight, dc.Get(), 0, 0, SRCCOPY);
    }
    SaveCanvasForReview(canvas, L"listbox_rows");

    // COLORREF keeps red in the lowest byte, while the canvas pixels have blue there. This puts an
    // expected colour in the order of the pixels.
    auto rgb = [](COLORREF c) {
        return static_cast<unsigned>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    };
    // x = 2 and two lines below the row's top is left of the name, which starts at 8, and above
    // the separator. The pixel shows nothing but the row's background.
    EXPECT_EQ(PixelAt(canvas, 2, 0 * kRowHeight + 2), rgb(kWhite));
    EXPECT_EQ(PixelAt(canvas, 2, 1 * kRowHeight + 2), rgb(kHoverColor));
    EXPECT_EQ(PixelAt(canvas, 2, 2 * kRowHeight + 2), rgb(kSelectedColor));
    EXPECT_EQ(PixelAt(canvas, 2, 3 * kRowHeight + 2), rgb(kWhite));
    EXPECT_EQ(PixelAt(canvas, 2, 4 * kRowHeight + 10), 0xFBFBFDu) << "below the last row: the list background";

    // Some ink of the name text inside each row.
    for (int row = 0; row < 4; ++row) {
        int dark = 0;
        for (int y = row * kRowHeight; y < (row + 1) * kRowHeight; ++y) {
            // One channel is enough to find the grey text: the blue of 333333 is far below 0x90,
            // while the row backgrounds have FF and the separator E5. The sum has to pass 10, so a
            // few stray pixels do not count as a name.
            for (int x = 6; x < 150; ++x) dark += (PixelAt(canvas, x, y) & 0xFF) < 0x90 ? 1 : 0;
        }
        EXPECT_GT(dark, 10) << row;
    }

    // The hovered link is underlined: a long run of link-coloured pixels under its text.
    auto longestBlueRun = [&](int row) {
        int longest = 0;
        for (int y = row * kRowHeight; y < (row + 1) * kRowHeight; ++y) {
            int run = 0;
            for (int x = width - 60; x < width - 8; ++x) {
                const unsigned p = PixelAt(canvas, x, y);
                const int red = (p >> 16) & 0xFF, blue = p & 0xFF;
                run = blue > red + 60 ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
        return longest;
    };
    EXPECT_GE(longestBlueRun(1), 20);
    EXPECT_LT(longestBlueRun(0), 10);

    // The mouse leaving takes the hover colour away.
    Send(WM_MOUSELEAVE);
    EXPECT_EQ(list_->GetHoverRow(), -1);
    {
        base::WindowDc dc(Hwnd());
        ::BitBlt(canvas.Dc(), 0, 0, width, kListHeight, dc.Get(), 0, 0, SRCCOPY);
    }
    EXPECT_EQ(PixelAt(canvas, 2, 1 * kRowHeight + 2), rgb(kWhite));
}

// --- the mouse ---

TEST_F(ListBoxWindowTest, MouseBelowTheLastRowHoversNothingAndFillsNoMissingRow) {
    Reset(3);
    // Three rows end at 90, so y = 110 is inside the list but over no row. The test first arrives
    // there with nothing hovered, then comes back from a hovered row, which also has to be given
    // up.
    Move(POINT{40, 3 * kRowHeight + 20});
    EXPECT_EQ(list_->GetHoverRow(), -1);
    EXPECT_EQ(list_->GetHoverElement(), 0u);
    Move(CloseAt(2));
    EXPECT_EQ(list_->GetHoverRow(), 2);
    Move(POINT{40, 3 * kRowHeight + 2});
    EXPECT_EQ(list_->GetHoverRow(), -1);
    // Notices without a row carry -1 and pass, so this rejects just the rows past the last one.
    for (const Notice& n : owner_->log) EXPECT_LT(n.row, 3) << "code " << n.code;
    EXPECT_EQ(owner_->outOfRange, 0);
}

TEST_F(ListBoxWindowTest, HoverFollowsRowsAndElementsAndShowsTheTip) {
    Reset(3);
    Move(NameAt(0));
    EXPECT_EQ(list_->GetHoverRow(), 0);
    EXPECT_EQ(list_->GetHoverElement(), ElementHandle(101));
    EXPECT_EQ(TipText(), L"");

    owner_->log.clear();
    Move(CloseAt(1));
    EXPECT_EQ(list_->GetHoverRow(), 1);
    EXPECT_EQ(list_->GetHoverElement(), ElementHandle(102));
    EXPECT_EQ(TipText(), L"Close this program");
    // The old row is drawn again without hover, the new one with it.
    bool oldPlain = false, newHovered = false;
    for (const Notice& n : owner_->log) {
        if (n.code == ListFillRow && n.row == 0 && n.hover == 0) oldPlain = true;
        if (n.code == ListFillRow && n.row == 1 && n.hover == 1) newHovered = true;
    }
    EXPECT_TRUE(oldPlain);
    EXPECT_TRUE(newHovered);
    EXPECT_EQ(list_->GetTemplateRow(), 1);

    Send(WM_MOUSELEAVE);
    EXPECT_EQ(list_->GetHoverRow(), -1);
    EXPECT_EQ(list_->GetHoverElement(), 0u);
    EXPECT_EQ(TipText(), L"");
}

TEST_F(ListBoxWindowTest, ClickReportsTheElementOnlyWhenReleasedOverItInTheSameRow) {
    Reset(4);
    // Each case plays a list of mouse steps and gives the number of clicks expected from them. row
    // and element are read just when a click is expected, so the zeros in the other cases mean
    // nothing.
    struct Case {
        const char* what;
        std::vector<std::pair<char, POINT>> steps;  // m move, d down, u up
        int clicks;
        int row;
        int element;
    };
    auto close = [&](int row) { return CloseAt(row); };
    const Case cases[] = {
        {"press and release on Close", {{'m', close(1)}, {'d', close(1)}, {'u', close(1)}}, 1, 1, 102},
        {"press on Close of row 0, release on Close of row 2",
         {{'m', close(0)}, {'d', close(0)}, {'m', close(2)}, {'u', close(2)}},
         0,
         0,
         0},
        {"press, move off and back, release",
         {{'m', close(3)}, {'d', close(3)}, {'m', NameAt(3)}, {'m', close(3)}, {'u', close(3)}},
         1,
         3,
         102},
        {"press, release on another element",
         {{'m', close(2)}, {'d', close(2)}, {'m', NameAt(2)}, {'u', NameAt(2)}},
         0,
         0,
         0},
        {"element without an id", {{'m', NoIdAt(1)}, {'d', NoIdAt(1)}, {'u', NoIdAt(1)}}, 0, 0, 0},
        {"press outside the list's rows",
         {{'m', POINT{20, 140}}, {'d', POINT{20, 140}}, {'u', POINT{20, 140}}},
         0,
         0,
         0},
    };
    for (const Case& c : cases) {
        owner_->log.clear();
        for (const auto& [kind, p] : c.steps) {
            // The list holds the capture while the button is down, so the capture decides whether
            // a move reports the button as held, as it would with a real mouse.
            if (kind == 'm') Move(p, ::GetCapture() == Hwnd() ? MK_LBUTTON : 0);
            if (kind == 'd') Down(p);
            if (kind == 'u') Up(p);
        }
        const std::vector<Notice> clicks = owner_->Clicks();
        ASSERT_EQ(static_cast<int>(clicks.size()), c.clicks) << c.what;
        if (c.clicks) {
            EXPECT_EQ(clicks[0].code, static_cast<UINT>(ListClick)) << c.what;
            EXPECT_EQ(clicks[0].row, c.row) << c.what;
            EXPECT_EQ(clicks[0].element, c.element) << c.what;
        }
        // Checked after clicks and cancelled presses alike. A pushed element, a capture or a
        // pressed look left behind would change the outcome of the next case, since they share the
        // list.
        EXPECT_EQ(list_->GetPushedElement(), 0u) << c.what;
        EXPECT_NE(::GetCapture(), Hwnd()) << c.what;
        if (CUxWindow* closeText = list_->GetTemplate().FindChildById(102)) {
            EXPECT_EQ(closeText->GetState() & UX_STATE_PRESSED, 0u) << c.what;
        }
    }
    // A press selects its row; a press below the rows clears the selection.
    EXPECT_EQ(Send(LB_GETCURSEL), -1);
    Click(NameAt(2));
    EXPECT_EQ(Send(LB_GETCURSEL), 2);
    EXPECT_EQ(owner_->outOfRange, 0);
}

TEST_F(ListBoxWindowTest, DoubleClickGivesOneClickAndOneDoubleClick) {
    Reset(3);
    const POINT p = CloseAt(1);
    Move(p);
    // What a user's double click produces on a class with CS_DBLCLKS.
    Down(p);
    Up(p);
    // Windows sends the second press as a double-click message in place of a button-down message.
    // Its release gives the double click and no further click, so four button messages make two
    // notices.
    Down(p, WM_LBUTTONDBLCLK);
    Up(p);
    const std::vector<Notice> clicks = owner_->Clicks();
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].code, static_cast<UINT>(ListClick));
    EXPECT_EQ(clicks[1].code, static_cast<UINT>(ListDoubleClick));
    EXPECT_EQ(clicks[1].row, 1);
    EXPECT_EQ(clicks[1].element, 102);
}

TEST_F(ListBoxWindowTest, RightClickReportsTheRowsElement) {
    Reset(3);
    const POINT p = CloseAt(2);
    Move(p);
    Down(p, WM_RBUTTONDOWN);
    Up(p, WM_RBUTTONUP);
    std::vector<Notice> clicks = owner_->Clicks();
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].code, static_cast<UINT>(ListRightClick));
    EXPECT_EQ(clicks[0].row, 2);
    EXPECT_EQ(clicks[0].element, 102);
    // The right press selects its row too, so a menu opened for the click refers to the row that
    // looks selected.
    EXPECT_EQ(Send(LB_GETCURSEL), 2);

    owner_->log.clear();
    Move(CloseAt(0));
    Down(CloseAt(0), WM_RBUTTONDOWN);
    Move(CloseAt(1));
    // The element has the same id in both rows, so comparing ids would not be enough: the row of
    // the press has to match as well.
    Up(CloseAt(1), WM_RBUTTONUP);
    EXPECT_TRUE(owner_->Clicks().empty()) << "released over another row";

    // A right press followed by a left release is not a left click.
    Move(CloseAt(1));
    Down(CloseAt(1), WM_RBUTTONDOWN);
    // The left release finds no left press to complete and must not end the right one either,
    // since the right release after it still reports its click.
    Up(CloseAt(1), WM_LBUTTONUP);
    Up(CloseAt(1), WM_RBUTTONUP);
    clicks = owner_->Clicks();
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].code, static_cast<UINT>(ListRightClick));
}

TEST_F(ListBoxWindowTest, EmptyListIgnoresEveryButton) {
    Reset(0);
    const POINT p{50, 20};
    Move(p);
    Down(p);
    Up(p);
    Down(p, WM_LBUTTONDBLCLK);
    Up(p);
    Down(p, WM_RBUTTONDOWN);
    Up(p, WM_RBUTTONUP);
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    Send(WM_VSCROLL, SB_PAGEDOWN);
    // Index 0 is past the end of an empty list, so this and the redraw below are requests for a
    // row that does not exist.
    Send(UXLB_ENSUREVISIBLE, 0);
    Send(UXLB_REDRAW, 0, 0);
    // Not even a measure or key notice may arrive, as each would have to name a row.
    EXPECT_TRUE(owner_->log.empty());
    EXPECT_EQ(Send(LB_GETCURSEL), -1);
    EXPECT_EQ(list_->GetHoverRow(), -1);
}

TEST_F(ListBoxWindowTest, CheckBoxClickTogglesAndTheRowIsFilledAgain) {
    Reset(3);
    Move(CheckAt(1));
    // Moving onto the row already filled it for the hover. Clearing the log here leaves the
    // notices of the press and release.
    owner_->log.clear();
    Down(CheckAt(1));
    Up(CheckAt(1));
    ASSERT_EQ(owner_->Clicks().size(), 1u);
    EXPECT_EQ(owner_->Clicks()[0].element, 103);
    ASSERT_GE(owner_->checked.size(), 2u);
    EXPECT_TRUE(owner_->checked[1]);
    // The check box toggled itself; the owner's data decides, so the row is filled again.
    const auto click =
        std::find_if(owner_->log.begin(), owner_->log.end(), [](const Notice& n) { return n.code == ListClick; });
    // The search starts at the click, because a fill before it would have shown the old value. The
    // state of the check box alone would prove little, since its own toggle ends in the same
    // state.
    EXPECT_TRUE(
        std::any_of(click, owner_->log.end(), [](const Notice& n) { return n.code == ListFillRow && n.row == 1; }));
    CUxWindow* check = list_->GetTemplate().FindChildById(103);
    ASSERT_TRUE(check);
    EXPECT_NE(check->GetState() & UX_STATE_CHECKED, 0u);
}

TEST_F(ListBoxWindowTest, ResetDuringAPressCancelsTheClick) {
    Reset(5);
    Move(CloseAt(3));
    Down(CloseAt(3));
    // Row 3 no longer exists afterwards. The release below comes over the same element id in row
    // 1, so a press that was remembered would wrongly be completed there.
    list_->ResetRows(2);  // the rows change under the pressed button
    Move(CloseAt(1), MK_LBUTTON);
    Up(CloseAt(1));
    EXPECT_TRUE(owner_->Clicks().empty());
    CUxWindow* closeText = list_->GetTemplate().FindChildById(102);
    ASSERT_TRUE(closeText);
    EXPECT_EQ(closeText->GetState() & UX_STATE_PRESSED, 0u);
    EXPECT_EQ(owner_->outOfRange, 0);
}

TEST_F(ListBoxWindowTest, RowsMovingUnderTheMouseMoveTheHover) {
    Reset(20);
    Move(NameAt(2));  // y = 75
    ASSERT_EQ(list_->GetHoverRow(), 2);

    // Row 0 grows (as an expanded row does): after a full redraw the point is over row 1.
    owner_->heights = {60};
    // Row 0 now spans 0 to 60 and row 1 60 to 90, so the mouse resting at y = 75 is over row 1.
    // The redraw updates the rectangles that RefreshHover compares the last mouse position with.
    list_->RedrawAll();
    owner_->log.clear();
    list_->RefreshHover();
    EXPECT_EQ(list_->GetHoverRow(), 1);
    bool oldRowPlain = false;
    for (const Notice& n : owner_->log) oldRowPlain |= n.code == ListFillRow && n.row == 2 && n.hover == 0;
    EXPECT_TRUE(oldRowPlain) << "the row that lost the mouse is drawn again without hover";

    // A wheel turn moves the rows under a resting mouse: the hover follows.
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    // The mouse at y = 75 now points at 75 + 120 = 195 in the content. Row 0 takes 60 and the
    // others 30 each, so 135 pixels past row 0 is row 5, which is 1 + 4. No mouse message was
    // needed for the change.
    EXPECT_EQ(list_->GetHoverRow(), 1 + 120 / kRowHeight);

    // After the mouse left, nothing is hovered again from a stale position.
    Send(WM_MOUSELEAVE);
    list_->RefreshHover();
    EXPECT_EQ(list_->GetHoverRow(), -1);
    EXPECT_EQ(owner_->outOfRange, 0);
}

TEST_F(ListBoxWindowTest, OwnerRemovingRowsWhileFillingOneNeverMakesTheListReadPastTheEnd) {
    Reset(5);
    bool removed = false;
    owner_->onFill = [&](int row) {
        if (row != 1 || removed) return;
        // Set before the deletions, so a fill that they cause for row 1 does not delete again. Row
        // 4 goes before row 3 because deleting the other way round would shift the indexes.
        removed = true;
        Send(LB_DELETESTRING, 4);
        Send(LB_DELETESTRING, 3);
    };
    list_->RedrawAll();
    EXPECT_TRUE(removed);
    EXPECT_EQ(Send(LB_GETCOUNT), 3);
    EXPECT_EQ(owner_->outOfRange, 0);
    // The last pass drew the rows that are left.
    const auto last =
        std::find_if(owner_->log.rbegin(), owner_->log.rend(), [](const Notice& n) { return n.code == ListFillRow; });
    ASSERT_NE(last, owner_->log.rend());
    EXPECT_EQ(last->row, 2);
}

TEST_F(ListBoxWindowTest, LinksInRowsOpenOnlyWebAddressesAndReportNoClick) {
    std::vector<std::wstring> opened;
    // The opener is set for the class and not for this list, so it would outlive the test while
    // pointing to the local vector. It is taken away again before the first assertion that could
    // leave the function.
    CUxListBoxBase::SetLinkOpener([&](const std::wstring& href) { opened.push_back(href); });
    ASSERT_TRUE(
        list_->LoadTemplate("<listitem height=\"30\"><dlg pos=\"0,0,-0,-0\">"
                            "<link id=\"7\" pos=\"0,0,100,-0\" href=\"https://example.com/help\">help</link>"
                            "<link id=\"8\" pos=\"100,0,200,-0\" href=\"calc.exe\">run</link>"
                            "</dlg></listitem>"));
    Reset(2);
    // y = 45 lies in row 1, x = 50 in the web link and x = 150 in the link with the program name.
    // Both get the same full click, so the address alone makes the difference.
    Click(POINT{50, 45});
    Click(POINT{150, 45});
    CUxListBoxBase::SetLinkOpener(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], L"https://example.com/help");
    EXPECT_TRUE(owner_->Clicks().empty()) << "an element with a link opens it instead of reporting";
}

TEST_F(ListBoxWindowTest, LosingTheCaptureCancelsThePress) {
    Reset(3);
    Move(CloseAt(1));
    Down(CloseAt(1));
    ASSERT_EQ(::GetCapture(), Hwnd());
    ::SetCapture(owner_->hwnd);  // another window takes the mouse (a menu, a drag elsewhere)
    ::ReleaseCapture();
    // Windows tells a window when its capture goes to another one, and the list drops its press
    // then. The later release over the same link therefore has nothing to complete.
    EXPECT_EQ(list_->GetPushedElement(), 0u);
    CUxWindow* link = list_->GetTemplate().FindChildById(102);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->GetState() & UX_STATE_PRESSED, 0u);
    Up(CloseAt(1));
    EXPECT_TRUE(owner_->Clicks().empty());
}

TEST_F(ListBoxWindowTest, PlainListHasNoRightClick) {
    // The fixture's list goes first, as the new one takes its place and id. From here list_ is
    // empty and the helpers that use it must not be called, so the messages below are sent to the
    // window of plain directly.
    owner_->list = nullptr;
    list_.reset();
    CUxListBox plain;
    ASSERT_TRUE(plain.Create(owner_->hwnd, kListId));
    owner_->list = &plain;
    ASSERT_TRUE(plain.LoadTemplate(kTemplate));
    ::MoveWindow(plain.GetHwnd(), 10, 10, kListWidth, kListHeight, TRUE);
    ::ShowWindow(plain.GetHwnd(), SW_SHOWNA);
    plain.ResetRows(3);
    ::UpdateWindow(plain.GetHwnd());
    RECT row1{};
    plain.GetItemRect(1, row1);
    // Three rows fit without a bar, so the client area has the full width and 30 from its right
    // edge is on the link.
    const LPARAM at = MAKELPARAM(kListWidth - 30, row1.top + 15);
    ::SendMessageW(plain.GetHwnd(), WM_MOUSEMOVE, 0, at);
    ::SendMessageW(plain.GetHwnd(), WM_RBUTTONDOWN, MK_RBUTTON, at);
    ::SendMessageW(plain.GetHwnd(), WM_RBUTTONUP, 0, at);
    EXPECT_TRUE(owner_->Clicks().empty());
    ::SendMessageW(plain.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(plain.GetHwnd(), WM_LBUTTONUP, 0, at);
    ASSERT_EQ(owner_->Clicks().size(), 1u);
    EXPECT_EQ(owner_->Clicks()[0].element, 102);
    // plain is a local and ends with this function, before TearDown clears the pointer, so the
    // owner has to let go of it here.
    owner_->list = nullptr;
}

// --- resets ---

TEST_F(ListBoxWindowTest, ResetAsksForTheLargestHeightAndRefillsOnlyVisibleRows) {
    Move(NameAt(0));
    owner_->log.clear();
    list_->ResetRows(30);
    EXPECT_EQ(owner_->Count(ListMaxRowHeight), 1);
    EXPECT_EQ(owner_->Count(ListFillRow), 0) << "nothing is drawn before the paint";
    EXPECT_EQ(list_->GetHoverRow(), -1);
    EXPECT_EQ(list_->GetTemplateRow(), -1);
    EXPECT_GE(list_->GetRowBitmapSize().cy, kRowHeight);
    ::UpdateWindow(Hwnd());
    // The reset left the work to this paint: the 30 rows are measured for the layout, but just the
    // five in view are filled.
    EXPECT_EQ(owner_->Count(ListMeasureRow), 30);
    EXPECT_EQ(owner_->Count(ListFillRow), 5);

    // With a fixed height the owner is asked neither for heights nor for the largest one.
    list_->SetFixedRowHeight(20);
    owner_->log.clear();
    list_->ResetRows(10);
    ::UpdateWindow(Hwnd());
    EXPECT_EQ(owner_->Count(ListMaxRowHeight), 0);
    EXPECT_EQ(owner_->Count(ListMeasureRow), 0);
    EXPECT_EQ(Rect(3).top, 60);
}

TEST_F(ListBoxWindowTest, KeepScrollAfterResetKeepsThePositionOrStaysAtTheEnd) {
    Reset(40);  // 1205 pixels
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-360)), 0);
    ASSERT_EQ(ScrollInfo().nPos, 360);

    list_->ResetRows(45);
    // Called after the reset and before the paint, as the new layout is made with the paint and
    // has to know where to go. Position 360 is far from the old end at 1205 - 150 = 1055, so it is
    // kept as it is.
    list_->KeepScrollAfterReset(kRowHeight);
    ::UpdateWindow(Hwnd());
    EXPECT_EQ(ScrollInfo().nPos, 360);
    EXPECT_EQ(Rect(0).top, -360);

    // At the end: the new end, with more rows and with fewer.
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120 * 30)), 0);
    list_->ResetRows(50);
    list_->KeepScrollAfterReset(kRowHeight);
    ::UpdateWindow(Hwnd());
    // The list was at its end, so it goes to the new one, 1505 - 150 = 1355, instead of staying at
    // 1055. With 20 rows below, the end is 605 - 150 = 455, and the old position would lie past
    // it.
    EXPECT_EQ(static_cast<int>(ScrollInfo().nPos), 50 * kRowHeight + 5 - kListHeight);
    EXPECT_EQ(Rect(49).bottom, kListHeight - 5);

    list_->ResetRows(20);
    list_->KeepScrollAfterReset(kRowHeight);
    ::UpdateWindow(Hwnd());
    EXPECT_EQ(static_cast<int>(ScrollInfo().nPos), 20 * kRowHeight + 5 - kListHeight);
    EXPECT_EQ(Rect(19).bottom, kListHeight - 5);

    // Few enough rows to fit: no bar, back at the top.
    list_->ResetRows(2);
    list_->KeepScrollAfterReset(kRowHeight);
    ::UpdateWindow(Hwnd());
    // Two rows take 65 pixels. There is no end to stay at, so the kept scroll gives way to the
    // top.
    EXPECT_FALSE(HasBar());
    EXPECT_EQ(Rect(0).top, 0);
    EXPECT_EQ(owner_->outOfRange, 0);
}

TEST_F(ListBoxWindowTest, TemplateMustBeAListItem) {
    // This text is well formed but has the wrong outer element, while the next one breaks off
    // inside its tag. Both failures also discard the template that SetUp loaded, as the checks
    // after them show.
    EXPECT_FALSE(list_->LoadTemplate("<dlg height=\"20\"/>"));
    EXPECT_FALSE(list_->IsTemplateLoaded());
    EXPECT_FALSE(list_->LoadTemplate("<listitem height=\"20\""));
    EXPECT_FALSE(list_->IsTemplateLoaded());
    EXPECT_FALSE(list_->SetElementText(101, L"x"));
    // Without a template rows are still laid out and painted (empty), and the mouse is harmless.
    Reset(3);
    Click(NameAt(1));
    EXPECT_TRUE(owner_->Clicks().empty());
    // Selection depends on the row rectangles and not on the template, so the click still selects
    // although it reports nothing.
    EXPECT_EQ(Send(LB_GETCURSEL), 1);

    ASSERT_TRUE(list_->LoadTemplate(kTemplate));
    EXPECT_TRUE(list_->SetElementText(101, L"x"));
    EXPECT_TRUE(list_->SetElementAttributeW(101, "tip", L"\x4E2D"));
    EXPECT_TRUE(list_->ShowElement(102, false));
    EXPECT_FALSE(list_->ShowElement(999, false));
}

// --- keyboard ---

// Key messages as the keyboard sends them to the focused window, run through the message loop
// (TranslateMessage turns presses into characters). Modifier keys are held through the thread's
// keyboard state, which is what GetKeyState reads.
class KeyboardState {
public:
    explicit KeyboardState(std::initializer_list<int> held) {
        ::GetKeyboardState(saved_);
        // A second copy is changed, so that saved_ keeps the state to return to. The high bit of a
        // key's byte means that it is down.
        BYTE state[256];
        ::GetKeyboardState(state);
        for (int key : held) state[key] |= 0x80;
        ::SetKeyboardState(state);
    }
    // The modifiers are held until the end of the enclosing block. The tests therefore press the
    // key inside that block, where PressKey also handles the posted messages before it returns.
    ~KeyboardState() { ::SetKeyboardState(saved_); }
    KeyboardState(const KeyboardState&) = delete;
    KeyboardState& operator=(const KeyboardState&) = delete;

private:
    BYTE saved_[256];
};

void PressKey(HWND window, int key, bool system = false) {
    // The low word of the parameter is the repeat count 1 and the scan code starts at bit 16. For
    // the release, bit 30 says that the key was down before and bit 31 that it is going up. The
    // system flag selects the messages Windows uses for keys such as F10.
    const UINT scan = ::MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
    ::PostMessageW(window, system ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(key),
                   static_cast<LPARAM>(1 | (scan << 16)));
    ::PostMessageW(window, system ? WM_SYSKEYUP : WM_KEYUP, static_cast<WPARAM>(key),
                   static_cast<LPARAM>(1 | (scan << 16) | (1u << 30) | (1u << 31)));
    Pump();
}

void TypeText(HWND window, const std::wstring& text) {
    // Posts characters without key presses, so text can be typed that the current keyboard layout
    // has no key for.
    for (wchar_t c : text) ::PostMessageW(window, WM_CHAR, c, 1);
    Pump();
}

class ListBoxKeyboardTest : public ListBoxWindowTest {
protected:
    void SetUp() override {
        ListBoxWindowTest::SetUp();
        // Replaces the clock by now_, so the pauses between typed characters are exactly those a
        // test sets and do not depend on how fast it runs. The base class has to create the list
        // first.
        list_->SetTickSource([this] { return now_; });
    }
    void TearDown() override {
        // The focus leaves the list before it goes.
        if (::GetFocus() == Hwnd()) ::SetFocus(nullptr);
        ListBoxWindowTest::TearDown();
    }
    // A failed assertion here leaves this helper and not the test that called it. The queue is
    // emptied first, so that the selection and painting caused by the new focus are finished.
    void Focus() {
        ::SetFocus(Hwnd());
        Pump();
        ASSERT_EQ(::GetFocus(), Hwnd());
    }
    int Selected() { return static_cast<int>(Send(LB_GETCURSEL)); }
    // The row shows whole in the client area.
    bool InView(int row) {
        const RECT r = Rect(row);
        return r.top >= 0 && r.bottom <= kListHeight;
    }
    // What the list shows on screen (the window must be uncovered).
    base::MemoryCanvas Shot() {
        ::UpdateWindow(Hwnd());
        base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(kListWidth, kListHeight);
        {
            base::WindowDc dc(Hwnd());
            ::BitBlt(canvas.Dc(), 0, 0, kListWidth, kListHeight, dc.Get(), 0, 0, SRCCOPY);
        }
        ::GdiFlush();
        return canvas;
    }
    // Milliseconds. It stands still unless a test adds to it, so characters typed without a change
    // count as typed at the same moment.
    unsigned long long now_ = 5000000;
};

TEST_F(ListBoxKeyboardTest, NavigationKeysMoveTheSelectionAndScrollItIntoView) {
    Reset(20);  // rows of 30 in 150 pixels: five in view
    Focus();
    EXPECT_EQ(Selected(), 0) << "the focus picks the first row in view";
    struct Step {
        int key;
        int row;
        int top;  // where the row is then (its top in the client area)
    } steps[] = {
        {VK_DOWN, 1, 30}, {VK_NEXT, 5, 120},  {VK_NEXT, 9, 120}, {VK_END, 19, 120}, {VK_UP, 18, 90},
        {VK_PRIOR, 14, 0}, {VK_HOME, 0, 0}, {VK_UP, 0, 0},      {VK_END, 19, 120}, {VK_DOWN, 19, 120},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        // For example, PageDown from row 1 reaches down to 30 + 150 = 180, where row 5 ends, and
        // that row is scrolled to the bottom with its top at 120. PageUp from row 18 reaches up to
        // 570 - 150 = 420, where row 14 starts, and puts it at the top.
        PressKey(Hwnd(), step.key);
        EXPECT_EQ(Selected(), step.row);
        EXPECT_EQ(Rect(step.row).top, step.top);
    }
    EXPECT_TRUE(owner_->Keys().empty()) << "navigation is the list's own";
    EXPECT_EQ(owner_->outOfRange, 0);
}

TEST_F(ListBoxKeyboardTest, FocusWithoutASelectionChoosesTheFirstRowInViewAndAClickItsOwnRow) {
    Reset(20);
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);  // rows 4 to 8 in view
    Focus();
    EXPECT_EQ(Selected(), 4);

    // A click on a list without the focus goes straight to the clicked row.
    ::SetFocus(nullptr);
    // With neither focus nor selection, the click gives the list the focus, which on its own would
    // choose row 4. The fills are then searched for a row that was shown as selected in between.
    Send(LB_SETCURSEL, static_cast<WPARAM>(-1));
    owner_->log.clear();
    Click(NameAt(6));
    EXPECT_EQ(::GetFocus(), Hwnd());
    EXPECT_EQ(Selected(), 6);
    for (const Notice& n : owner_->log) {
        if (n.code == ListFillRow && n.selected) {
            EXPECT_EQ(n.row, 6) << "no other row was ever selected";
        }
    }

    // An empty list takes the focus without a row.
    ::SetFocus(nullptr);
    Reset(0);
    Focus();
    EXPECT_EQ(Selected(), -1);
    PressKey(Hwnd(), VK_DOWN);
    EXPECT_EQ(Selected(), -1);
}

TEST_F(ListBoxKeyboardTest, FocusMarkIsTheSkinsAndShowsOnTheFocusedRowOnlyWhileTheListHasTheFocus) {
    // The program's own tables: style class "listfocus" names the outline skin that draws the mark.
    ASSERT_TRUE(UxSkinPool::Load(100));
    ASSERT_TRUE(UxStylePool::Load(101));
    struct Restore {
        // Runs when the test ends, also after a failed assertion. The styles are shared by the
        // whole process, and the tests that follow expect this file's own.
        ~Restore() { UxStylePool::LoadFromXml(kStyles); }
    } restore;
    Reset(4);
    Send(LB_SETCURSEL, 1);
    list_->RedrawAll();
    const unsigned mark = 0x7BA7DC;
    // Looks at the middle of the left and right sides and at x = 40 on the top and bottom, each
    // one pixel inside the row. All four have to match, so a line on one side or a chance pixel is
    // not taken for the outline.
    auto markOn = [&](const base::MemoryCanvas& canvas, int row) {
        const int y = row * kRowHeight;
        return PixelAt(canvas, 40, y + 1) == mark && PixelAt(canvas, 1, y + 15) == mark &&
               PixelAt(canvas, 40, y + kRowHeight - 2) == mark && PixelAt(canvas, ClientWidth() - 2, y + 15) == mark;
    };
    EXPECT_FALSE(markOn(Shot(), 1)) << "no mark without the focus";

    Focus();
    // One picture serves the four checks that follow, so they describe the same moment.
    base::MemoryCanvas focused = Shot();
    SaveCanvasForReview(focused, L"listbox_focus_mark");
    EXPECT_TRUE(markOn(focused, 1));
    EXPECT_FALSE(markOn(focused, 0));
    EXPECT_NE(PixelAt(focused, 0, kRowHeight + 15), mark) << "one pixel inside the row";
    EXPECT_NE(PixelAt(focused, 40, kRowHeight + 15), mark) << "the row shows through";

    PressKey(Hwnd(), VK_DOWN);
    base::MemoryCanvas moved = Shot();
    EXPECT_FALSE(markOn(moved, 1));
    EXPECT_TRUE(markOn(moved, 2));

    ::SetFocus(nullptr);
    Pump();
    EXPECT_FALSE(markOn(Shot(), 2)) << "the mark goes with the focus";
}

TEST_F(ListBoxKeyboardTest, OtherKeysGoToTheOwnerForTheFocusedRowAndTheMenuKeysAsOne) {
    Reset(20);
    Focus();
    PressKey(Hwnd(), VK_END);
    // 1200 up takes the list from the end back to the top, with the selection still on row 19. The
    // first key after this has to bring the row back before the owner is told.
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 120 * 10), 0);  // the focused row scrolled out of view
    ASSERT_FALSE(InView(19));
    owner_->log.clear();

    PressKey(Hwnd(), VK_RETURN);
    EXPECT_TRUE(InView(19)) << "a key acts on a row in view";
    PressKey(Hwnd(), VK_DELETE);
    PressKey(Hwnd(), VK_APPS);
    {
        KeyboardState shift({VK_SHIFT});
        // F10 arrives as a system key. It is one of three ways to ask for the menu here, beside
        // the Apps key and the context-menu message with -1, the position Windows gives when it
        // came from the keyboard. The owner sees VK_APPS for each of them.
        PressKey(Hwnd(), VK_F10, true);
    }
    Send(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Hwnd()), static_cast<LPARAM>(-1));
    {
        KeyboardState control({VK_CONTROL});
        PressKey(Hwnd(), VK_RETURN);
    }

    struct Expected {
        int key;
        int modifiers;
    } expected[] = {{VK_RETURN, 0},   {VK_DELETE, 0},       {VK_APPS, 0},
                    {VK_APPS, ListKeyShift}, {VK_APPS, 0}, {VK_RETURN, ListKeyControl}};
    const std::vector<Notice> keys = owner_->Keys();
    // The equal count also shows that no press is reported twice, for instance once as a key and
    // once more as a menu request.
    ASSERT_EQ(keys.size(), std::size(expected));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(keys[i].row, 19);
        EXPECT_EQ(keys[i].key, expected[i].key);
        EXPECT_EQ(keys[i].modifiers, expected[i].modifiers);
    }
    EXPECT_EQ(Selected(), 19) << "none of them moves the focus";
}

TEST_F(ListBoxKeyboardTest, TypingFindsTheNextRowWhoseTextStartsWithIt) {
    Reset(20);
    owner_->names = {L"alpha", L"Bravo", L"beta", L"echo", L"bravo two", L"charlie"};
    // Rows 6 to 17 become "zulu", which puts the next two names at rows 18 and 19. The names then
    // cover the 20 rows, with one match for "b" far below the view.
    owner_->names.resize(18, L"zulu");
    owner_->names.push_back(L"\x4E2D\x6587");
    owner_->names.push_back(L"Beacon");
    Focus();
    ASSERT_EQ(Selected(), 0);
    struct Step {
        unsigned long long wait;  // milliseconds since the previous character
        wchar_t character;
        int row;
    } steps[] = {
        {0, L'b', 1},       // the next row starting with "b", whatever its case
        {300, L'b', 2},     // the same letter again: the next one
        {300, L'B', 4},     //
        {300, L'b', 19},    // on past the rows that do not fit, scrolled into view
        {300, L'b', 1},     // and round from the top
        {2000, L'b', 2},    // a pause starts a new text, after the focused row
        {300, L'r', 4},     // "br": from the focused row on
        {300, L'a', 4},     // "bra" still fits it
        {300, L'v', 4},
        {300, L'o', 4},
        {300, L' ', 4},     // a space inside a text is text
        {300, L't', 4},
        {300, L'x', 4},     // nothing fits: the focus stays
        {2000, L' ', 4},    // a space on its own is no text
        {2000, L'\x4E2D', 18},
        {2000, L'q', 18},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(static_cast<int>(step.character));
        // A wait of 300 stays within the second in which characters add to the text, and 2000 lies
        // beyond it and starts a new one. The time is moved before the character is posted, as the
        // list reads the clock while handling it.
        now_ += step.wait;
        TypeText(Hwnd(), std::wstring(1, step.character));
        EXPECT_EQ(Selected(), step.row);
        EXPECT_TRUE(InView(step.row));
    }
    // Enter, Esc and Backspace characters find nothing.
    now_ += 2000;
    // The pause before these characters means they would start a text of their own if they were
    // accepted, instead of failing as part of the one before.
    TypeText(Hwnd(), L"\r\x1b\b");
    EXPECT_EQ(Selected(), 18);
    EXPECT_EQ(owner_->outOfRange, 0);
}

// The whole path from the input system: real button presses at the cursor, the system's double
// click detection and capture. Last in the file: it activates the owner, after which Wine takes
// seconds to move the focus whenever a window goes.
TEST_F(ListBoxWindowTest, RealMouseInputClicksAndDoubleClicks) {
    Reset(3);
    ::SetForegroundWindow(owner_->hwnd);
    POINT p = CloseAt(2);
    ::ClientToScreen(Hwnd(), &p);
    ::SetCursorPos(p.x, p.y);
    // Hands the button to the system, which delivers it to the window under the cursor some time
    // later. The call returns before the list has seen anything, so a wait has to follow.
    auto button = [](DWORD flags) {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = flags;
        ::SendInput(1, &input, sizeof(input));
    };
    // Polls for up to 3000 rounds of 10 milliseconds and stops as soon as enough clicks are
    // logged. The last pump takes in what is still queued, so a click too many shows up in the
    // size checks.
    auto waitFor = [&](std::size_t clicks) {
        for (int i = 0; i < 3000 && owner_->Clicks().size() < clicks; ++i) {
            Pump();
            ::Sleep(10);
        }
        Pump();
    };
    // A move by zero makes the system report the cursor's present place, so the list has its hover
    // before the button goes down. Waiting for 0 clicks ends at once and just empties the queue.
    button(MOUSEEVENTF_MOVE);
    waitFor(0);
    button(MOUSEEVENTF_LEFTDOWN);
    button(MOUSEEVENTF_LEFTUP);
    waitFor(1);
    ASSERT_EQ(owner_->Clicks().size(), 1u);
    EXPECT_EQ(owner_->Clicks()[0].code, static_cast<UINT>(ListClick));
    EXPECT_EQ(owner_->Clicks()[0].row, 2);
    EXPECT_EQ(owner_->Clicks()[0].element, 102);

    owner_->log.clear();
    ::Sleep(::GetDoubleClickTime() + 50);  // the next press starts a new click
    button(MOUSEEVENTF_LEFTDOWN);
    button(MOUSEEVENTF_LEFTUP);
    button(MOUSEEVENTF_LEFTDOWN);
    button(MOUSEEVENTF_LEFTUP);
    // The second press follows at the same place within the double-click time, so the system
    // itself turns it into a double click. The list has to report it after the click, as with the
    // messages sent by hand.
    waitFor(2);
    const std::vector<Notice> clicks = owner_->Clicks();
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].code, static_cast<UINT>(ListClick));
    EXPECT_EQ(clicks[1].code, static_cast<UINT>(ListDoubleClick));
    EXPECT_EQ(clicks[1].row, 2);
    EXPECT_NE(::GetCapture(), Hwnd());
}

}  // namespace
