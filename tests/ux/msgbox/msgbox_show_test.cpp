// The real message box, run modally and answered by clicking its buttons: lines, sizes, the button
// row, the icon, which clicks and keys end it, and names from outside shown as they stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/strings.h"
#include "common/bitmap_file.h"
#include "ux/dialog_test_support.h"
#include "uxframework/containers/panel.h"
#include "uxframework/msgbox/vireo_msgbox.h"
#include "uxframework/resources/outside_text.h"
#include "uxframework/resources/table_text.h"

using namespace dialog_test;

namespace {

// Drives the real modal box from inside its own message loop. Show returns only once the box has
// an answer, so each test that expects a box first queues timed steps and arms a watchdog, and
// only then calls Show. The early steps copy sizes, text and focus into locals while the window is
// up, and a later step clicks a button or delivers keys to end it. The checks after Show compare
// those copies, along with the buttons and content rectangle that the box object still holds.
class MsgBoxShow : public ::testing::Test {
protected:
    // Runs before each test, so strings that one test replaced do not carry over into the next.
    void SetUp() override { LoadRealTables(); }

    // Clicks the element with `id` in the running box.
    static void ClickIn(CVireoMsgBox& box, int id) {
        // ASSERT leaves only this helper, not the test. After a missing element nothing has been
        // clicked and the box is still running.
        CUxWindow* element = box.FindElement(id);
        ASSERT_NE(element, nullptr) << "element " << id;
        ClickElement(box.GetView().GetHwnd(), *element, false);
    }

    // The outer size of the window. The rectangle starts at zero, so a failed call gives 0 by 0
    // and the size checks fail.
    static SIZE WindowSize(HWND window) {
        RECT rect{};
        ::GetWindowRect(window, &rect);
        return SIZE{rect.right - rect.left, rect.bottom - rect.top};
    }

    // The text lines' offsets from the top of the text container.
    static std::vector<int> LineOffsets(CVireoMsgBox& box) {
        std::vector<int> offsets;
        // The cast is unchecked, so kMsgBoxTextId must stay the id of a panel. A missing panel
        // gives an empty list, which matches none of the expected offsets.
        auto* text = static_cast<CUxPanel*>(box.FindElement(kMsgBoxTextId));
        if (!text) return offsets;
        for (size_t i = 0; i < text->GetChildCount(); ++i) {
            // Taking off the container's own top makes the offsets independent of where the box
            // lays the container out.
            offsets.push_back(text->GetChild(i)->GetRect().top - text->GetRect().top);
        }
        return offsets;
    }
};

TEST_F(MsgBoxShow, YesNoWithExclamationAnswersTheClickedButton) {
    CVireoMsgBox2 box;
    SIZE size{};
    bool iconVisible = false;
    std::vector<int> lines;
    RECT no{}, yes{}, row{}, footer{};
    // Both steps run while Show is blocking. The measurements come first because the click on No
    // ends the box.
    TimedSteps steps(60, {[&] {
                              size = WindowSize(box.GetHwnd());
                              iconVisible = box.IsElementVisible(kMsgBoxIconId);
                              lines = LineOffsets(box);
                              yes = box.FindElement(IDYES)->GetRect();
                              no = box.FindElement(IDNO)->GetRect();
                              // The row is reached as the parent of a button, so both buttons must
                              // stay direct children of it.
                              row = box.FindElement(IDYES)->GetParent()->GetRect();
                              footer = box.GetView().GetFooter().GetRect();
                          },
                          [&] { ClickIn(box, IDNO); }});
    ModalWatchdog watchdog1(EndWithWatchdogAnswer(box));
    EXPECT_EQ(box.Show(L"Close this window?", L"Quillon Memory Optimizer", 0x34, nullptr), IDNO);
    EXPECT_EQ(size.cx, 320) << "a short one-line message gets the minimum size";
    // One line would need only 18 + 120 = 138 pixels by the sums of the taller boxes below, so the
    // minimum height of 160 applies.
    EXPECT_EQ(size.cy, 160);
    EXPECT_TRUE(iconVisible);
    EXPECT_EQ(lines, (std::vector<int>{10})) << "one line sits at y 10";
    // Two 80-pixel buttons, 20 apart, in a 180-pixel row centred in the footer.
    EXPECT_EQ(yes.right - yes.left, 80);
    EXPECT_EQ(no.right - no.left, 80);
    EXPECT_EQ(no.left - yes.right, 20);
    EXPECT_EQ(row.right - row.left, 180);
    // Compares twice the centre of each rectangle, which avoids the rounding that halving an odd
    // sum would bring.
    EXPECT_EQ(row.left + row.right, footer.left + footer.right);
    // Stops the test here if the count is wrong, since the next lines index both entries.
    ASSERT_EQ(box.GetButtons().size(), 2u);
    EXPECT_EQ(box.GetButtons()[0].text, L"Yes");
    EXPECT_EQ(box.GetButtons()[1].text, L"No");
    EXPECT_EQ(box.GetCaption(), L"Quillon Memory Optimizer");
}

TEST_F(MsgBoxShow, TheCloseButtonAnswers60001) {
    CVireoMsgBox2 box;
    // The click is the second step here as well; the empty first step only holds a place before
    // it.
    TimedSteps steps(60, {[&] {}, [&] { ClickIn(box, kMsgBoxCloseId); }});
    ModalWatchdog watchdog2(EndWithWatchdogAnswer(box));
    EXPECT_EQ(box.Show(L"Close this window?", L"Quillon Memory Optimizer", 0x34, nullptr), kMsgBoxCloseId);
}

// One key as the system delivers it to the window with the keyboard focus; Shift is held (through
// the thread's key state) while it is handled.
struct KeyPress {
    // WM_KEYDOWN, WM_SYSKEYDOWN or WM_CLOSE; Deliver treats each of them differently.
    UINT message;
    // A virtual-key code; unused for WM_CLOSE.
    WPARAM key;
    bool shift = false;
};
constexpr KeyPress Key(WPARAM key, bool shift = false) { return KeyPress{WM_KEYDOWN, key, shift}; }
// Windows reports a key pressed together with Alt as WM_SYSKEYDOWN, so a plain WM_KEYDOWN would
// not test the same path.
constexpr KeyPress kAltF4{WM_SYSKEYDOWN, VK_F4, false};
constexpr KeyPress kClose{WM_CLOSE, 0, false};

// Reads the whole table first and changes only the Shift entries, so the other keys keep their
// state. The high bit, 0x80, marks a key as down. This is the table that GetKeyState reads for the
// calling thread, so it must run on the thread that runs the box.
void HoldShift(bool down) {
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    keys[VK_SHIFT] = down ? 0x80 : 0;
    keys[VK_LSHIFT] = down ? 0x80 : 0;
    ::SetKeyboardState(keys);
}

// Posts the message and returns before it is handled. Shift is therefore left as set here; the
// next Deliver, or HoldShift(false) after Show, puts it right.
void Deliver(HWND box, const KeyPress& press) {
    HoldShift(press.shift);
    // A close request is addressed to the box window itself and not to whichever window has the
    // focus.
    if (press.message == WM_CLOSE) {
        ::PostMessageW(box, WM_CLOSE, 0, 0);
        return;
    }
    // Repeat count 1; Alt+F4 carries the context code (Alt held), as the system sends it.
    const LPARAM flags = 1 | (press.message == WM_SYSKEYDOWN ? (KF_ALTDOWN << 16) : 0);
    // GetFocus sees only windows of the calling thread. With no focus there, the key goes to the
    // box.
    HWND focus = ::GetFocus();
    ::PostMessageW(focus ? focus : box, press.message, press.key, flags);
}

TEST_F(MsgBoxShow, KeysMoveTheFocusPressTheFocusedButtonAndEscAnswersTheSafeChoice) {
    // Each row is a separate run of the box. With style 0x23 the buttons are Yes, No, Cancel:
    // Right, Right, Left goes from Yes to No, Cancel and back to No, and Enter then answers IDNO.
    // Shift+Tab from Yes wraps to Cancel.
    const struct Case {
        const char* what;
        UINT style;
        // The button focused before any key arrives. MB_DEFBUTTON2 (0x100) moves it to the second
        // button, so 0x121 starts on Cancel and 0x134 on No; MB_DEFBUTTON3 (0x200) in 0x223 picks
        // the third, Cancel.
        int firstFocus;
        std::vector<KeyPress> keys;
        // Esc, Alt+F4 and WM_CLOSE are expected to give No for Yes/No and Cancel for OK/Cancel.
        // Where the box has neither button, as with OK alone or Abort/Retry/Ignore, the answer is
        // kMsgBoxCloseId.
        int answer;
    } cases[] = {
        {"Esc on a yes/no question answers No", 0x34, IDYES, {Key(VK_ESCAPE)}, IDNO},
        {"Esc on OK/Cancel answers Cancel", 0x21, IDOK, {Key(VK_ESCAPE)}, IDCANCEL},
        {"Esc on a box with only OK answers the close box", 0x30, IDOK, {Key(VK_ESCAPE)}, kMsgBoxCloseId},
        {"Esc on abort/retry/ignore answers the close box", 0x02, IDABORT, {Key(VK_ESCAPE)}, kMsgBoxCloseId},
        {"Alt+F4 acts as Esc", 0x34, IDYES, {kAltF4}, IDNO},
        {"WM_CLOSE acts as Esc", 0x21, IDOK, {kClose}, IDCANCEL},
        {"Enter presses the first button", 0x30, IDOK, {Key(VK_RETURN)}, IDOK},
        {"the termination question starts on Cancel", 0x121, IDCANCEL, {Key(VK_RETURN)}, IDCANCEL},
        {"the close question starts on No", 0x134, IDNO, {Key(VK_RETURN)}, IDNO},
        {"Tab moves on and wraps", 0x121, IDCANCEL, {Key(VK_TAB), Key(VK_RETURN)}, IDOK},
        {"Shift+Tab moves back and wraps", 0x23, IDYES, {Key(VK_TAB, true), Key(VK_RETURN)}, IDCANCEL},
        {"Right, Right, Left", 0x23, IDYES, {Key(VK_RIGHT), Key(VK_RIGHT), Key(VK_LEFT), Key(VK_RETURN)}, IDNO},
        {"Down and Up", 0x23, IDYES, {Key(VK_DOWN), Key(VK_DOWN), Key(VK_UP), Key(VK_UP), Key(VK_RETURN)}, IDYES},
        {"Space presses the focused button", 0x134, IDNO, {Key(VK_LEFT), Key(VK_SPACE)}, IDYES},
        {"a third default button", 0x223, IDCANCEL, {Key(VK_RETURN)}, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVireoMsgBox2 box;
        int firstFocus = 0;
        bool boxHasKeyboard = false;
        // Must stay the first step: the keys that follow move the focus or end the box. The box
        // window itself is expected to hold the keyboard focus, while GetFocusedButton tells which
        // button is marked.
        std::vector<std::function<void()>> steps{[&] {
            firstFocus = box.GetFocusedButton();
            boxHasKeyboard = ::GetFocus() == box.GetHwnd();
        }};
        // One step for each key, so that a key is handled before the next Deliver changes the
        // Shift state. Posted together, Shift+Tab and Enter would both be read with Shift up.
        for (const KeyPress& press : c.keys) steps.push_back([&box, press] { Deliver(box.GetHwnd(), press); });
        TimedSteps run(40, std::move(steps));
        ModalWatchdog watchdog(EndWithWatchdogAnswer(box));
        EXPECT_EQ(box.Show(L"Close this window?", L"Quillon Memory Optimizer", c.style, nullptr), c.answer);
        // Without this, a row that ends with Shift held would leave it down for the next row or
        // test.
        HoldShift(false);
        EXPECT_EQ(firstFocus, c.firstFocus);
        EXPECT_TRUE(boxHasKeyboard);
    }
}

TEST_F(MsgBoxShow, TheFocusedButtonCarriesTheSkinsFocusMark) {
    CVireoMsgBox2 box;
    RECT yes{}, no{};
    unsigned yesBefore = 0, noBefore = 0, yesAfter = 0, noAfter = 0;
    // Draws the view into memory again on each call, so the pixels show the focus at that moment
    // and do not depend on windows covering the box on screen.
    const auto edgePixels = [&](unsigned& yesEdge, unsigned& noEdge) {
        const base::MemoryCanvas canvas = RenderView(box.GetView());
        yes = box.FindElement(IDYES)->GetRect();
        no = box.FindElement(IDNO)->GetRect();
        // The left border, half-way down, and one pixel inside it.
        yesEdge = Pixel(canvas, yes.left + 1, (yes.top + yes.bottom) / 2);
        noEdge = Pixel(canvas, no.left + 1, (no.top + no.bottom) / 2);
    };
    // MB_DEFBUTTON2 starts the focus on No and Left moves it to Yes. The box is ended with a click
    // on No, so the answer does not depend on where the focus went.
    TimedSteps steps(60, {[&] {
                              edgePixels(yesBefore, noBefore);
                              SaveCanvasForReview(RenderView(box.GetView()), L"msgbox_focus_on_no");
                          },
                          [&] { Deliver(box.GetHwnd(), Key(VK_LEFT)); },
                          [&] { edgePixels(yesAfter, noAfter); },
                          [&] { ClickIn(box, IDNO); }});
    ModalWatchdog watchdog(EndWithWatchdogAnswer(box));
    EXPECT_EQ(box.Show(L"Close this window?", L"Quillon Memory Optimizer", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2,
                       nullptr),
              IDNO);
    constexpr unsigned kFocusBlue = 0x2F7BD7;
    // Both buttons are sampled before and after the move, so a mark drawn on both of them, or left
    // behind on No, fails too.
    EXPECT_EQ(noBefore, kFocusBlue) << "No starts with the mark";
    EXPECT_NE(yesBefore, kFocusBlue);
    EXPECT_EQ(yesAfter, kFocusBlue) << "Left moved the mark to Yes";
    EXPECT_NE(noAfter, kFocusBlue);
}

TEST_F(MsgBoxShow, TheBoxIsNamedAfterTheProgramEvenWithoutACaption) {
    CVireoMsgBox2 box;
    std::wstring title;
    TimedSteps steps(60, {[&] {
                              // Starts empty, so a failed read gives an empty title instead of
                              // stray characters.
                              wchar_t text[256] = L"";
                              ::GetWindowTextW(box.GetHwnd(), text, 256);
                              title = text;
                          },
                          [&] { ClickIn(box, IDOK); }});
    ModalWatchdog watchdog(EndWithWatchdogAnswer(box));
    EXPECT_EQ(box.Show(L"Done.", L"", MB_OK, nullptr), IDOK);
    // Must come before the comparison, because comparing a std::wstring with a null pointer is
    // undefined.
    ASSERT_NE(UxString::Get(7), nullptr);
    EXPECT_EQ(title, UxString::Get(7));
}

TEST_F(MsgBoxShow, StringEightShowsAsThreeLines) {
    const wchar_t* format = UxString::Get(8);
    ASSERT_NE(format, nullptr);
    const std::wstring text = base::FormatW(format, L"csrss.exe");
    CVireoMsgBox2 box;
    std::vector<int> lines;
    SIZE size{};
    TimedSteps steps(60, {[&] {
                              lines = LineOffsets(box);
                              size = WindowSize(box.GetHwnd());
                          },
                          [&] { ClickIn(box, IDOK); }});
    ModalWatchdog watchdog3(EndWithWatchdogAnswer(box));
    EXPECT_EQ(box.Show(text, L"", 0x30, nullptr), IDOK);
    EXPECT_EQ(lines, (std::vector<int>{0, 18, 36}));
    // Three lines of 18 pixels make 54, and the rest of the box takes 120, giving 174, which is
    // above the minimum of 160.
    EXPECT_EQ(size.cy, 54 + 120);
    EXPECT_EQ(box.GetContentRect().bottom, 54);
    // Only a lower bound, since the minimum width can make the box wider than its text needs.
    EXPECT_GE(size.cx, box.GetContentRect().right + 100);
}

TEST_F(MsgBoxShow, AProgramNameShowsAsItStandsAndTheBoxFitsIt) {
    // A program name with a string marker, a mnemonic, markup and a backslash-n, put into the
    // terminate question as the confirmations do: isolated outside text.
    const wchar_t* format = UxString::Get(12);
    ASSERT_NE(format, nullptr);
    // The source "\\n" is two characters, a backslash and an n, which the box takes as a line
    // break in ordinary message text.
    const std::wstring name = L"h%str7%x&y<b>\\nz.exe";
    const std::wstring text = FormatTableText(format, {UxOutsideText(name)});
    // The expected line holds the name unchanged between the two isolate marks, so any expansion,
    // doubling or lost character shows up in the comparison.
    const std::wstring firstLine = L"Are you sure you want to end the process \u2068" + name + L"\u2069?";
    CVireoMsgBox2 box;
    // Holds copies of what each line element reports, so the checks after Show do not touch the
    // elements themselves.
    struct Line {
        std::wstring text;
        UINT format = 0;
        RECT rect{};
    };
    std::vector<Line> lines;
    RECT container{};
    TimedSteps steps(60, {[&] {
                              auto* panel = static_cast<CUxPanel*>(box.FindElement(kMsgBoxTextId));
                              if (!panel) return;
                              container = panel->GetRect();
                              for (size_t i = 0; i < panel->GetChildCount(); ++i) {
                                  const CUxWindow* line = panel->GetChild(i);
                                  lines.push_back(Line{line->GetInnerText(), line->GetTextFormat(), line->GetRect()});
                              }
                              SaveCanvasForReview(RenderView(box.GetView()), L"msgbox_outside_name");
                          },
                          [&] { ClickIn(box, IDCANCEL); }});
    ModalWatchdog watchdog(EndWithWatchdogAnswer(box));
    EXPECT_EQ(box.Show(text, L"", MB_OKCANCEL | MB_ICONQUESTION, nullptr), IDCANCEL);

    // All three lines come from the breaks of string 12 itself; a break inside the name would make
    // a fourth.
    ASSERT_EQ(lines.size(), 3u) << "the name's backslash-n breaks no line";
    EXPECT_EQ(lines[0].text, firstLine) << "no marker put in, nothing doubled or dropped";
    int widest = 0;
    for (const Line& line : lines) {
        // Without DT_NOPREFIX, DrawText would take the & in "x&y" as a mnemonic, drop it and
        // underline the y.
        EXPECT_EQ(line.format & DT_NOPREFIX, static_cast<UINT>(DT_NOPREFIX)) << base::WideToUtf8(line.text);
        widest = std::max(widest, static_cast<int>(line.rect.right - line.rect.left));
    }
    // Sized for the text it shows: the content is the widest line (as drawn) plus 10, and every
    // line lies inside the text container.
    EXPECT_EQ(box.GetContentRect().right, widest + 10);
    for (const Line& line : lines) EXPECT_LE(line.rect.right, container.right) << base::WideToUtf8(line.text);
}

TEST_F(MsgBoxShow, FiveLinesMakeTheBoxTallerAndStyleZeroHasOkAndNoIcon) {
    CVireoMsgBox2 box;
    SIZE size{};
    // Starts as the opposite of the expected value, so the check fails if the step never ran.
    bool iconVisible = true;
    TimedSteps steps(60, {[&] {
                              size = WindowSize(box.GetHwnd());
                              iconVisible = box.IsElementVisible(kMsgBoxIconId);
                          },
                          [&] { ClickIn(box, IDOK); }});
    ModalWatchdog watchdog4(EndWithWatchdogAnswer(box));
    EXPECT_EQ(box.Show(L"one\\ntwo\\nthree\\nfour\\nfive", L"Caption", 0, nullptr), IDOK);
    // Four breaks make five lines, 5 * 18 = 90, so the height is 210.
    EXPECT_EQ(size.cy, 90 + 120);
    EXPECT_FALSE(iconVisible);
    ASSERT_EQ(box.GetButtons().size(), 1u);
    EXPECT_EQ(box.GetButtons()[0].id, IDOK);
    EXPECT_EQ(box.GetButtons()[0].width, 80);
}

TEST_F(MsgBoxShow, NoLinesShowNothing) {
    for (const wchar_t* text : {L"", L"\\n\\n", L"\\n"}) {
        CVireoMsgBox2 box;
        // There are no steps here because Show should return at once; the watchdog matters only if
        // a box does come up.
        ModalWatchdog watchdog5(EndWithWatchdogAnswer(box));
        EXPECT_EQ(box.Show(text, L"Caption", 0x30, nullptr), -1) << base::WideToUtf8(text);
        EXPECT_EQ(box.GetHwnd(), nullptr);
        EXPECT_FALSE(box.GetView().IsLayerLoaded()) << "nothing was even loaded";
    }
}

TEST_F(MsgBoxShow, TheOwnerIsDisabledWhileTheBoxRuns) {
    // An owner of 400 by 300 at (200, 200) has its centre at x 200 + 200 = 400 and y 200 + 150 =
    // 350, the values checked below.
    HWND owner = ::CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 200, 200, 400, 300, nullptr, nullptr,
                                   nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    CVireoMsgBox2 box;
    bool disabled = false;
    RECT placed{};
    TimedSteps steps(60, {[&] {
                              // Has to be sampled while the box runs, since the owner is expected
                              // to be enabled again once Show has returned.
                              disabled = !::IsWindowEnabled(owner);
                              ::GetWindowRect(box.GetHwnd(), &placed);
                          },
                          [&] { ClickIn(box, IDCANCEL); }});
    ModalWatchdog watchdog6(EndWithWatchdogAnswer(box));
    EXPECT_EQ(box.Show(L"Terminate it?", L"Quillon Memory Optimizer", 0x21, owner), IDCANCEL);
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(::IsWindowEnabled(owner));
    EXPECT_EQ((placed.left + placed.right) / 2, 400) << "centred on the owner";
    EXPECT_EQ((placed.top + placed.bottom) / 2, 350);
    ::DestroyWindow(owner);
}

TEST_F(MsgBoxShow, MarkupTextsThatTakeOtherArgumentsGiveWayToTheBuiltInOnes) {
    // A skin folder replaces the string table, 317 (a button) and 326 (the row) included. None of
    // these may reach a formatter: printf would take a non-ASCII digit for something other than a
    // width and pass a number to "%s", or allocate gigabytes for a huge width.
    const struct {
        const char* id;
        const char* markup;
    } cases[] = {
        {"317", "<button id=%\u00B2d pos=\"%d,0,%d,-0\" class=normalbtn>%s</button>"},
        {"317", "<button id=%\uFF11d pos=\"%d,0,%d,-0\" class=normalbtn>%s</button>"},
        {"317", "<button id=%999999999d pos=\"%d,0,%d,-0\" class=normalbtn>%s</button>"},
        {"317", "<button id=%d pos=\"%d,0,%d,-0\" class=normalbtn>%s%n</button>"},
        {"326", "<dlg pos=\"|-%\u0663d,0,|%d,-0\">%s</dlg>"},
        {"326", "<dlg pos=\"|-%d,0,|%d,-0\">%999999999s</dlg>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        // Brings back the real strings before each row, so that only the row's own markup is
        // replaced: a row for 326 runs with the real 317.
        LoadRealTables();
        // The CDATA section lets the markup's angle brackets and quotes pass through the XML
        // reader as plain text.
        ASSERT_TRUE(UxString::LoadFromXml(std::string("<string><s id=\"") + c.id + "\"><![CDATA[" + c.markup +
                                          "]]></s></string>"));
        CVireoMsgBox2 box;
        RECT ok{}, cancel{};
        TimedSteps steps(60, {[&] {
                                  // A button that was not built leaves its rectangle at zero, and
                                  // the width check of 80 then reports it.
                                  if (CUxWindow* button = box.FindElement(IDOK)) ok = button->GetRect();
                                  if (CUxWindow* button = box.FindElement(IDCANCEL)) cancel = button->GetRect();
                              },
                              [&] { ClickIn(box, IDOK); }});
        ModalWatchdog watchdog(EndWithWatchdogAnswer(box));
        EXPECT_EQ(box.Show(L"Terminate it?", L"Quillon Memory Optimizer", MB_OKCANCEL, nullptr), IDOK);
        EXPECT_EQ(ok.right - ok.left, 80) << "the built-in button markup";
        EXPECT_EQ(cancel.left - ok.right, 20);
    }
    // The table is shared by the process, so the last replacement would otherwise stay in force
    // after this test.
    LoadRealTables();
}

}  // namespace
