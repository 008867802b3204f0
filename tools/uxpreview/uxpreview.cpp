// uxpreview: shows a layer layout (a file, or an XML resource id such as 105) in the dialog host,
// or a message box, with the program's skins, styles and strings, waits until it has painted and
// writes its client area as a PNG file. Pixels that the window's clipped corners cut away are
// transparent in the picture.
//
//   uxpreview LAYOUT --out FILE.png [--skin-folder DIR] [--size WxH] [--wait MS]
//   uxpreview --msgbox TEXT [--caption TEXT] [--style N] --out FILE.png [--skin-folder DIR] [--wait MS]
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "base/message_pump.h"
#include "base/gdi_guards.h"
#include "base/handle.h"
#include "base/strings.h"
#include "tinyxml.h"
#include "uxframework/resources/ui_scale.h"
#include "uxframework/skins/bootstrap.h"
#include "uxframework/host/dialog_impl.h"
#include "uxframework/resources/res_loader.h"
#include "uxframework/host/round_rect_frame.h"
#include "uxframework/msgbox/vireo_msgbox.h"

namespace {

namespace gp = Gdiplus::DllExports;

// Client size for a layer that gives no width or no height when --size is absent too;
// PreviewLayout reports its use on stderr.
constexpr SIZE kFallbackSize{400, 300};
constexpr DWORD kDefaultWaitMs = 300;

void Fail(const std::wstring& message) {
    const std::string text = base::WideToUtf8(L"uxpreview: " + message + L"\n");
    std::fputs(text.c_str(), stderr);
}

void PrintUsage() {
    std::fputs(
        "usage: uxpreview LAYOUT --out FILE.png [--skin-folder DIR] [--size WxH] [--wait MS]\n"
        "       uxpreview --msgbox TEXT [--caption TEXT] [--style N] --out FILE.png [--skin-folder DIR] [--wait MS]\n"
        "\n"
        "LAYOUT is a layer XML file or the id of an XML resource (for example 103 or 105). The skins,\n"
        "styles and strings come from DIR when given (files named <id>.xml, <id>.png, <id>.bmp), else\n"
        "from those built in. --size sets the client size (default: the layer's own size). --wait gives\n"
        "the window that many milliseconds (default 300) before the picture is taken. --msgbox shows the\n"
        "message box with TEXT (\\n breaks lines) and the MB_* style N (decimal or 0x hexadecimal).\n",
        stderr);
}

// ParseOptions fills this and the previews only read it. An empty out or layout means "not given",
// and size counts only when hasSize is set.
struct Options {
    std::wstring layout;
    std::wstring out;
    std::wstring skinFolder;
    std::wstring msgboxText;
    std::wstring caption;
    // A flag of its own, since the text alone cannot tell an empty --msgbox TEXT from no --msgbox
    // at all.
    bool msgbox = false;
    bool hasSize = false;
    SIZE size{0, 0};
    DWORD waitMs = kDefaultWaitMs;
    UINT style = 0x40;  // MB_OK | MB_ICONASTERISK
};

// Base 0 lets the prefix choose the base: "64" and "0x40" both give 64, and a leading zero means
// octal, so "010" gives 8. Characters left over after the number make it fail.
bool ParseUnsigned(const std::wstring& text, unsigned long& value) {
    // wcstoul would stop at once at the terminator of an empty text, which the test below would
    // take for a complete number 0.
    if (text.empty()) return false;
    wchar_t* end = nullptr;
    value = std::wcstoul(text.c_str(), &end, 0);
    return end && *end == L'\0';
}

bool ParseSize(const std::wstring& text, SIZE& size) {
    // Splits at the first x: "400x300" gives 400 and 300. A hexadecimal width therefore cannot be
    // written, as "0x100x200" splits into "0" and "100x200" and is refused.
    const std::size_t x = text.find_first_of(L"xX");
    if (x == std::wstring::npos) return false;
    unsigned long width = 0, height = 0;
    if (!ParseUnsigned(text.substr(0, x), width) || !ParseUnsigned(text.substr(x + 1), height)) return false;
    // The limit also bounds the picture: 8192 x 8192 pixels of 4 bytes are 268435456 bytes, which
    // still fits an int. size is written only after all checks pass.
    if (width == 0 || height == 0 || width > 8192 || height > 8192) return false;
    size = SIZE{static_cast<LONG>(width), static_cast<LONG>(height)};
    return true;
}

// False with a message for anything the command line gets wrong.
bool ParseOptions(int argc, wchar_t** argv, Options& options, std::wstring& error) {
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        // Fetches the value of the current option. It captures i by reference and moves it on, so
        // the loop does not read the value as an argument of its own. The next argument is taken
        // whatever it looks like, even with a leading dash.
        auto value = [&](std::wstring& out) {
            if (i + 1 >= argc) {
                error = arg + L" needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::wstring text;
        if (arg == L"--out") {
            if (!value(options.out)) return false;
        } else if (arg == L"--skin-folder") {
            if (!value(options.skinFolder)) return false;
        } else if (arg == L"--size") {
            if (!value(text)) return false;
            if (!ParseSize(text, options.size)) {
                error = L"--size wants WIDTHxHEIGHT (1 to 8192 each), not '" + text + L"'";
                return false;
            }
            options.hasSize = true;
        } else if (arg == L"--wait") {
            unsigned long ms = 0;
            if (!value(text)) return false;
            if (!ParseUnsigned(text, ms) || ms > 600000) {
                error = L"--wait wants milliseconds (0 to 600000), not '" + text + L"'";
                return false;
            }
            options.waitMs = static_cast<DWORD>(ms);
        } else if (arg == L"--msgbox") {
            if (!value(options.msgboxText)) return false;
            options.msgbox = true;
        } else if (arg == L"--caption") {
            if (!value(options.caption)) return false;
        } else if (arg == L"--style") {
            unsigned long style = 0;
            if (!value(text)) return false;
            if (!ParseUnsigned(text, style)) {
                error = L"--style wants a number, not '" + text + L"'";
                return false;
            }
            options.style = static_cast<UINT>(style);
        } else if (arg.size() > 1 && arg[0] == L'-') {
            // A single "-" does not come here, because of the length test; it is taken as the
            // LAYOUT.
            error = L"unknown option " + arg;
            return false;
        } else if (options.layout.empty()) {
            options.layout = arg;
        } else {
            error = L"only one LAYOUT, not also '" + arg + L"'";
            return false;
        }
    }
    // What must be present, and what excludes what, is checked after the loop, so the options may
    // come in any order.
    if (options.out.empty()) {
        error = L"--out FILE.png is required";
        return false;
    }
    if (!options.msgbox && options.layout.empty()) {
        error = L"LAYOUT (a layer file or a resource id) is required";
        return false;
    }
    if (options.msgbox && !options.layout.empty()) {
        error = L"give either LAYOUT or --msgbox, not both";
        return false;
    }
    return true;
}

bool IsResourceId(const std::wstring& text) {
    // Nine digits at most keep the number within 32 bits: 999999999 is below 4294967295, so the
    // later conversion in LoadLayoutText cannot overflow.
    if (text.empty() || text.size() > 9) return false;
    for (wchar_t c : text) {
        if (!std::iswdigit(c)) return false;
    }
    // An existing file wins over a resource: with a file named 105 in the current folder, "105" is
    // read as that file.
    return ::GetFileAttributesW(text.c_str()) == INVALID_FILE_ATTRIBUTES;
}

bool ReadFileBytes(const std::wstring& path, std::string& bytes, std::wstring& error) {
    base::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        error = L"cannot open layout file '" + path + L"' (error " + std::to_wstring(::GetLastError()) + L")";
        return false;
    }
    LARGE_INTEGER size{};
    // Checked before the resize, so that an oversized file is refused without allocating memory
    // for it.
    if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 ||
        static_cast<unsigned long long>(size.QuadPart) > UxResLoader::kMaxFileSize) {
        error = L"layout file '" + path + L"' is too large or unreadable";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    // An empty file skips the read and succeeds with empty text; whether that is a layer is left
    // to LoadLayer. A short read is an error.
    if (!bytes.empty() && (!::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                           read != bytes.size())) {
        error = L"cannot read layout file '" + path + L"'";
        return false;
    }
    return true;
}

// The layout text, from the file or the resource; false with a message when there is none.
bool LoadLayoutText(const std::wstring& layout, std::string& text, std::wstring& error) {
    if (!IsResourceId(layout)) return ReadFileBytes(layout, text, error);
    std::vector<char> bytes;
    const unsigned id = static_cast<unsigned>(std::wcstoul(layout.c_str(), nullptr, 10));
    if (!UxResLoader::LoadData(id, L"xml", bytes) || bytes.empty()) {
        error = L"there is no XML resource " + layout + L" (built in or in the skin folder)";
        return false;
    }
    // The last byte of the loaded data is left out of the text. The empty() test above matters
    // here, as size() - 1 would wrap around for an empty vector.
    text.assign(bytes.data(), bytes.size() - 1);
    return true;
}

// Why a text is not a layer: the parser's complaint or the wrong root.
std::wstring DescribeNotALayer(const std::string& text) {
    // Parses the text a second time, only to word the message after LoadLayer has refused it. The
    // checks go from the parser's error to a missing root; what remains is reported as a wrong
    // root element.
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) {
        return L"does not parse as XML (line " + std::to_wstring(document.ErrorRow()) + L": " +
               base::Utf8ToWide(document.ErrorDesc()) + L")";
    }
    if (!document.RootElement()) return L"holds no element";
    return L"has the root <" + base::Utf8ToWide(document.RootElement()->Value()) + L">, not <layer>";
}

// A dialog with no behaviour of its own, for any layout.
class CPreviewDialog : public CUxDialogImpl<CPreviewDialog>, public CRoundRectFrameHelper<CPreviewDialog> {
public:
    // The base gets 0 as its id because the layer comes as text: PreviewLayout calls LoadLayer
    // before Create.
    CPreviewDialog() : CUxDialogImpl<CPreviewDialog>(0) {}

    // WM_INITDIALOG is answered here and goes no further, so neither the frame helper nor the base
    // class sees it through this method.
    bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (message == WM_INITDIALOG) {
            result = TRUE;
            return true;
        }
        // The helper's return value is not used: the base class gets the same message afterwards,
        // and its return value is what counts. result is passed to both, so the base class can
        // replace what the helper put there.
        ProcessFrameMessage(message, wParam, lParam, result);
        return CUxDialogImpl<CPreviewDialog>::ProcessMessage(message, wParam, lParam, result);
    }
};

// Lets the window run (timers, late repaints) for `ms`, then paints whatever is still pending.
void PumpFor(HWND window, DWORD ms) {
    base::PumpMessagesFor(ms);
    // The window may have been closed while messages were pumped, hence the IsWindow test. Without
    // RDW_INVALIDATE this paints only the areas already marked invalid, not the whole window
    // again.
    if (window && ::IsWindow(window)) ::RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// GDI+ picks an encoder by class id; having the id at hand saves listing the installed encoders to
// find it.
const CLSID kPngEncoder = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

bool SavePng(const base::MemoryCanvas& canvas, const std::wstring& path, std::wstring& error) {
    Gdiplus::GpBitmap* bitmap = nullptr;
    // The bitmap uses the canvas's pixels in place, without a copy, so the canvas must outlive it.
    // The stride is 4 bytes per pixel: a width of 400 gives 1600 bytes a row. CaptureClient sets
    // alpha to 0 or 255 before calling, so the format's alpha channel is meaningful.
    if (gp::GdipCreateBitmapFromScan0(canvas.Width(), canvas.Height(), canvas.Width() * 4, PixelFormat32bppARGB,
                                      reinterpret_cast<BYTE*>(canvas.Bits()), &bitmap) != Gdiplus::Ok ||
        !bitmap) {
        error = L"cannot make a GDI+ bitmap";
        return false;
    }
    const Gdiplus::Status status = gp::GdipSaveImageToFile(bitmap, path.c_str(), &kPngEncoder, nullptr);
    // Released before the status is looked at, so that a failed save frees it as well.
    gp::GdipDisposeImage(bitmap);
    if (status != Gdiplus::Ok) {
        error = L"cannot write '" + path + L"' (GDI+ status " + std::to_wstring(static_cast<int>(status)) + L")";
        return false;
    }
    return true;
}

// Copies the dialog's client area (native children included) and saves it; the window region's
// cut corners become transparent.
bool CaptureClient(HWND dialog, HWND view, const std::wstring& path, std::wstring& error) {
    RECT client{};
    ::GetClientRect(dialog, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width <= 0 || height <= 0) {
        error = L"the window has no area to capture";
        return false;
    }
    base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(width, height);
    if (!canvas) {
        error = L"cannot make a " + std::to_wstring(width) + L"x" + std::to_wstring(height) + L" bitmap";
        return false;
    }
    RECT onScreen{};
    ::GetWindowRect(dialog, &onScreen);
    // The bounds of all monitors together. The origin can be negative: with a 1920 pixel wide
    // monitor to the left of the primary one, left is -1920.
    const RECT screen{::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
                      ::GetSystemMetrics(SM_XVIRTUALSCREEN) + ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                      ::GetSystemMetrics(SM_YVIRTUALSCREEN) + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    RECT visible{};
    ::IntersectRect(&visible, &onScreen, &screen);
    // Equal only when the window lies wholly within those bounds. A window from 1800 to 2200 on a
    // desktop ending at 1920 is cut to 1800..1920, differs, and takes the other branch, since a
    // screen copy has no pixels for the part outside.
    if (::EqualRect(&visible, &onScreen)) {
        base::WindowDc source(dialog);
        ::BitBlt(canvas.Dc(), 0, 0, width, height, source.Get(), 0, 0, SRCCOPY);
    } else {
        // Partly off the screen: the view renders its elements itself (native children are left out).
        std::fputs("uxpreview: the window does not fit on the screen; native child windows are not captured\n", stderr);
        ::SendMessageW(view, WM_PRINT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
    }
    ::GdiFlush();

    // GetWindowRgn copies into a region that must already exist, so an empty one is made first.
    base::UniqueRegion region(::CreateRectRgn(0, 0, 0, 0));
    // ERROR means that the window has no region; then nothing is cut away and every pixel becomes
    // opaque.
    const bool clipped = region && ::GetWindowRgn(dialog, region.Get()) != ERROR;
    // GDI may batch its drawing, so the GdiFlush above has to come before the pixels are touched
    // directly.
    DWORD* pixels = canvas.Bits();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Rows follow each other without padding at 4 bytes a pixel: with a width of 400, x =
            // 5 in row 2 is index 805. The region test below uses the same x and y unshifted,
            // which relies on the client area starting at the window's upper-left corner.
            DWORD& pixel = pixels[static_cast<std::size_t>(y) * width + x];
            if (clipped && !::PtInRegion(region.Get(), x, y)) {
                pixel = 0;
            } else {
                // GDI drawing does not maintain the alpha byte, so it is set here; 0x00336699
                // becomes 0xFF336699. Without this, visible parts could come out transparent in
                // the PNG.
                pixel |= 0xFF000000u;
            }
        }
    }
    return SavePng(canvas, path, error);
}

// The order matters: the layer is loaded before the window is created, the size is set before the
// window is shown, and the picture is taken only after painting and the wait.
int PreviewLayout(const Options& options) {
    std::wstring error;
    std::string text;
    if (!LoadLayoutText(options.layout, text, error)) {
        Fail(error);
        return 1;
    }
    CPreviewDialog dialog;
    if (!dialog.LoadLayer(text)) {
        Fail(L"'" + options.layout + L"' " + DescribeNotALayer(text));
        return 1;
    }
    const RECT origin{0, 0, 0, 0};
    HWND window = dialog.Create(nullptr, &origin);
    if (!window) {
        Fail(L"the dialog window for '" + options.layout + L"' could not be made");
        return 1;
    }
    CUxDialogView& view = dialog.GetView();
    // --size goes before the layer's own size; the fallback applies only if neither gives one. A
    // layer with just one of its two dimensions also gets the full fallback size.
    if (options.hasSize) {
        dialog.ResizeClient(options.size.cx, options.size.cy, false);
    } else if (view.GetLayerWidth() == 0 || view.GetLayerHeight() == 0) {
        std::fprintf(stderr, "uxpreview: the layer has no width and height; using %ldx%ld (see --size)\n",
                     static_cast<long>(kFallbackSize.cx), static_cast<long>(kFallbackSize.cy));
        dialog.ResizeClient(kFallbackSize.cx, kFallbackSize.cy, false);
    }
    ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOSIZE);
    ::RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpFor(window, options.waitMs);
    // Messages ran during the wait, so the window may be gone by now, and its handle must not be
    // used for the capture.
    if (!::IsWindow(window)) {
        Fail(L"the window closed before it could be captured");
        return 1;
    }
    if (!CaptureClient(window, view.GetHwnd(), options.out, error)) {
        Fail(error);
        return 1;
    }
    return 0;
}

// The message box runs modally; a timer on this thread takes the picture and ends the run.
struct MsgBoxCapture {
    // Points to the box on the stack of PreviewMessageBox, so it is good only while that function
    // runs.
    CVireoMsgBox2* box = nullptr;
    std::wstring path;
    std::wstring error;
    // Tells that the timer callback ran, whatever came of it; saved tells that the picture was
    // written. PreviewMessageBox needs both to choose its message.
    bool done = false;
    bool saved = false;
};
// Global because a timer callback gets no pointer of the caller's; PreviewMessageBox fills it in
// before starting the timer.
MsgBoxCapture g_capture;

void CALLBACK CaptureMessageBox(HWND, UINT, UINT_PTR timer, DWORD) {
    ::KillTimer(nullptr, timer);
    // Only the first call takes a picture. done is set before the capture, which sends messages
    // and so can run other code before it returns.
    if (g_capture.done) return;
    g_capture.done = true;
    HWND window = g_capture.box->GetHwnd();
    if (window) {
        ::RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        g_capture.saved = CaptureClient(window, g_capture.box->GetView().GetHwnd(), g_capture.path, g_capture.error);
    } else {
        g_capture.error = L"the message box has no window";
    }
    // Called after a failed capture too, because otherwise the modal box would stay open until
    // someone closed it.
    g_capture.box->EndModal(0);
}

int PreviewMessageBox(const Options& options) {
    CVireoMsgBox2 box;
    g_capture.box = &box;
    g_capture.path = options.out;
    ::SetTimer(nullptr, 0, options.waitMs > 0 ? options.waitMs : 1, &CaptureMessageBox);
    // Blocks until the box ends. The timer has no window, so its callback is run by the message
    // loop that dispatches on this thread in the meantime.
    const int result = box.Show(options.msgboxText, options.caption, options.style, nullptr);
    // A result of -1 counts as "nothing shown" only if the callback never ran; once it has run,
    // saved and error decide.
    if (result == -1 && !g_capture.done) {
        Fail(L"the message box shows nothing (the text has no line, or layout 105 cannot be loaded)");
        return 1;
    }
    // error is empty here if the box ended before the timer fired, for example when it was
    // dismissed during a long wait; the general message covers that case.
    if (!g_capture.saved) {
        Fail(g_capture.error.empty() ? L"the message box was not captured" : g_capture.error);
        return 1;
    }
    return 0;
}

}  // namespace

// Exit code 2 stands for a wrong command line, 1 for a preview that failed, 0 for a written
// picture.
int wmain(int argc, wchar_t** argv) {
    Options options;
    std::wstring error;
    // With no arguments the parser is not run and error stays empty, so only the usage text
    // appears.
    if (argc < 2 || !ParseOptions(argc, argv, options, error)) {
        if (!error.empty()) Fail(error);
        PrintUsage();
        return 2;
    }
    // Without the program's manifest: the layout is shown at the monitor's scale all the same.
    UxEnableDpiAwareness();
    if (!options.skinFolder.empty()) {
        const DWORD attributes = ::GetFileAttributesW(options.skinFolder.c_str());
        // A path that exists but is a file is refused as well. Checking here stops a mistyped
        // folder from going unnoticed into UxBootstrap.
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            Fail(L"the skin folder '" + options.skinFolder + L"' does not exist");
            return 1;
        }
    }

    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) {
        Fail(L"GDI+ does not start");
        return 1;
    }
    UxBootstrap(options.skinFolder);
    // The dialog, the message box and the GDI+ bitmap live inside these calls, so they are gone
    // before GdiplusShutdown, after which no GDI+ object may be used.
    const int code = options.msgbox ? PreviewMessageBox(options) : PreviewLayout(options);
    Gdiplus::GdiplusShutdown(token);
    return code;
}
