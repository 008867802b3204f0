// The real QuillonMemOpt.exe with a skin folder ("res\revuziva" beside it) full of bad files, as a
// downloaded skin pack may be: truncated, empty, huge, nested thousands of levels deep, including
// themselves or fanning out, pictures whose headers lie, attribute values out of every range and
// string-table texts with conversions where other arguments go. The program starts, shows its main
// window (with the built-in resources wherever a file was refused, and a support log naming the
// refused files), keeps running, and ends with exit code 0 when the host suite's quit event is set.
//
// The built-in resources come from this test program's own copy of them (the suite is built with
// the skin resources); the hostile files are made from them or from scratch.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base/gdi_guards.h"
#include "base/strings.h"
#include "common/bitmap_file.h"
#include "common/process_runner.h"
#include "common/temp_folder.h"
#include "end_to_end_support.h"
#include "tinyxml.h"
#include "uxframework/resources/res_loader.h"

namespace {

using end_to_end::CaptureWindow;
using end_to_end::CountPixels;
using end_to_end::kBound;
using end_to_end::WaitFor;

// ------------------------------------------------------------------------------ hostile bytes

std::string BuiltInXml(unsigned id) {
    UxResLoader::SetSkinFolder(L"");
    std::vector<char> data;
    if (!UxResLoader::LoadData(id, L"xml", data) || data.empty()) return {};
    return std::string(data.data(), data.size() - 1);
}

std::string Nested(const std::string& tag, int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "<" + tag + ">";
    for (int i = 0; i < levels; ++i) text += "</" + tag + ">";
    return text;
}

void PutBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutChunk(std::string& png, const std::string& type, const std::string& data) {
    PutBigEndian(png, static_cast<std::uint32_t>(data.size()));
    png += type + data;
    PutBigEndian(png, Crc32(type + data));
}

// A PNG with sound chunks and checksums whose pixels are `width` x `height` RGBA, the image data
// holding `rows` rows of `width` pixels (fewer rows than the header declares: a picture that
// lies about its size).
std::string Png(std::uint32_t width, std::uint32_t height, std::uint32_t rows) {
    std::string png = "\x89PNG\r\n\x1A\n";
    std::string header;
    PutBigEndian(header, width);
    PutBigEndian(header, height);
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
    PutChunk(png, "IHDR", header);
    // Stored deflate blocks of one row each (filter byte 0, then blue-ish opaque pixels).
    std::string raw;
    for (std::uint32_t y = 0; y < rows; ++y) {
        raw += '\0';
        for (std::uint32_t x = 0; x < width; ++x) raw += std::string("\x20\x60\xC0\xFF", 4);
    }
    std::string zlib = "\x78\x01";
    std::size_t at = 0;
    do {
        const std::size_t length = std::min<std::size_t>(raw.size() - at, 0xFFFF);
        zlib += static_cast<char>(at + length == raw.size() ? 1 : 0);
        PutLittleEndian(zlib, static_cast<std::uint32_t>(length), 2);
        PutLittleEndian(zlib, static_cast<std::uint32_t>(~length & 0xFFFF), 2);
        zlib += raw.substr(at, length);
        at += length;
    } while (at < raw.size());
    std::uint32_t a = 1, b = 0;
    for (unsigned char byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBigEndian(zlib, (b << 16) | a);
    PutChunk(png, "IDAT", zlib);
    PutChunk(png, "IEND", "");
    return png;
}

// A 32-bit BMP declaring `width` x `height` (negative: top-down) with `pixelBytes` bytes of pixels.
std::string Bmp(std::int32_t width, std::int32_t height, std::uint32_t pixelBytes) {
    std::string bmp = "BM";
    const std::uint32_t declared =
        static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height < 0 ? -height : height) * 4;
    PutLittleEndian(bmp, 54 + declared, 4);
    PutLittleEndian(bmp, 0, 4);
    PutLittleEndian(bmp, 54, 4);
    PutLittleEndian(bmp, 40, 4);
    PutLittleEndian(bmp, static_cast<std::uint32_t>(width), 4);
    PutLittleEndian(bmp, static_cast<std::uint32_t>(height), 4);
    PutLittleEndian(bmp, 1, 2);
    PutLittleEndian(bmp, 32, 2);
    PutLittleEndian(bmp, 0, 4);  // BI_RGB
    PutLittleEndian(bmp, declared, 4);
    PutLittleEndian(bmp, 2835, 4);
    PutLittleEndian(bmp, 2835, 4);
    PutLittleEndian(bmp, 0, 4);
    PutLittleEndian(bmp, 0, 4);
    for (std::uint32_t i = 0; i < pixelBytes / 4; ++i) bmp += std::string("\xC0\x60\x20\xFF", 4);
    return bmp;
}

// Every attribute of the document's elements replaced by hostile values of its kind, taken in turn
// from the lists below; names, classes, ids, skins and the window title stay, so the program
// still finds its elements.
void Poison(TiXmlElement& root) {
    static const char* const kPositions[] = {
        "-2147483648,-2147483648,2147483647,2147483647",
        "|99999999,%,|-99999999,-0",
        "99999999,99999999",
        "a,b,c,d",
        "1,2,3,4,5,6,7,8",
        "",
        "-0,-0,0,0",
        "%%%%,|,|,|",
        "-99999999,-99999999,-99999998,-99999998",
    };
    // DT_MODIFYSTRING alone, with every other flag, and all 32 bits.
    static const char* const kTextModes[] = {"10000", "1FFFF", "FFFFFFFF", "1C020", "44025"};
    static const char* const kColours[] = {"GGGGGG", "-1", "FFFFFFFFFFFFFFFFFFFFFFFF", "", "#12", "0x"};
    static const char* const kNumbers[] = {"2147483647", "-2147483648", "99999999999999999999", "-1", "0", "x"};
    static const char* const kFonts[] = {"FFFF", "99999999", "-1", "ZZZZ", "0FFF"};
    static const char* const kKept[] = {"name",  "class",   "id",         "skin", "bgskin", "posskin",
                                        "title", "srcfile", "iconhandle", "href", "src"};
    std::size_t turn = 0;
    std::vector<TiXmlElement*> stack{&root};
    while (!stack.empty()) {
        TiXmlElement* element = stack.back();
        stack.pop_back();
        std::vector<std::string> names;
        for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) names.push_back(a->Name());
        for (const std::string& name : names) {
            bool kept = false;
            for (const char* k : kKept) kept = kept || name == k;
            if (kept) continue;
            ++turn;
            const char* value;
            if (name == "pos") {
                value = kPositions[turn % (sizeof(kPositions) / sizeof(kPositions[0]))];
            } else if (name == "textmode") {
                value = kTextModes[turn % (sizeof(kTextModes) / sizeof(kTextModes[0]))];
            } else if (name.compare(0, 2, "cr") == 0 || name.compare(0, 2, "bg") == 0 || name == "border" ||
                       name == "from" || name == "to") {
                value = kColours[turn % (sizeof(kColours) / sizeof(kColours[0]))];
            } else if (name == "font" || name == "hoverfont") {
                value = kFonts[turn % (sizeof(kFonts) / sizeof(kFonts[0]))];
            } else {
                value = kNumbers[turn % (sizeof(kNumbers) / sizeof(kNumbers[0]))];
            }
            element->SetAttribute(name.c_str(), value);
        }
        for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
            stack.push_back(child);
        }
    }
}

// The built-in XML `id` poisoned, then the root's attributes `rootValues` set (name, value).
std::string Poisoned(unsigned id, std::initializer_list<std::pair<const char*, const char*>> rootValues = {}) {
    const std::string xml = BuiltInXml(id);
    TiXmlDocument document;
    document.Parse(xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error() || !document.RootElement()) return {};
    Poison(*document.RootElement());
    for (const auto& value : rootValues) document.RootElement()->SetAttribute(value.first, value.second);
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.Str();
}

// The built-in string table with every conversion replaced by ones that take other arguments: a
// text where a number goes, a width the run time's printf would not read as one ("%²d", a
// superscript two), a width of a gigabyte, "%n", and a "%" at the end.
std::string WrongConversions(std::string table) {
    const struct {
        std::string from;
        std::string to;
    } swaps[] = {
        {"%I64u", "%I64s%n"},
        {"%d",
         "%s%\xC2\xB2"
         "d%999999999d"},
        {"%s", "%d%n%999999999s%"},
    };
    for (const auto& swap : swaps) {
        std::string out;
        std::size_t at = 0;
        for (std::size_t found; (found = table.find(swap.from, at)) != std::string::npos;
             at = found + swap.from.size()) {
            out += table.substr(at, found - at) + swap.to;
        }
        table = out + table.substr(at);
    }
    return table;
}

// -------------------------------------------------------------------------------- the fixture

class HostileSkinFolder : public ::testing::Test {
protected:
    void SetUp() override {
        exe_ = folder_.File(L"QuillonMemOpt.exe");
        ASSERT_TRUE(::CopyFileW(ProgramUnderTest().c_str(), exe_.c_str(), FALSE));
        // The support log is written when this marker lies beside the executable.
        ASSERT_TRUE(TempFolder::WriteBytes(folder_.File(L"debug.log"), ""));
        skins_ = folder_.File(L"res\\revuziva");
    }

    void TearDown() override {
        end_to_end::EndIfRunning(program_);
        UxResLoader::SetSkinFolder(L"");
    }

    void MakeSkinFolder() {
        ASSERT_TRUE(::CreateDirectoryW(folder_.File(L"res").c_str(), nullptr));
        ASSERT_TRUE(::CreateDirectoryW(skins_.c_str(), nullptr));
    }

    std::wstring Skin(const std::wstring& name) const { return skins_ + L"\\" + name; }
    void Write(const std::wstring& name, const std::string& bytes) {
        ASSERT_TRUE(TempFolder::WriteBytes(Skin(name), bytes)) << base::WideToUtf8(name);
    }

    // Starts the copy and waits for its main window.
    void Start(const std::wstring& arguments = L"") {
        // Away from where the window will open: a window that opens under the pointer shows the
        // button there hovered until the pointer moves.
        ::SetCursorPos(0, ::GetSystemMetrics(SM_CYSCREEN) - 1);
        program_ = StartProgram(exe_, arguments);
        ASSERT_TRUE(program_.process) << "cannot start the program";
        main_ = nullptr;
        const bool shown = WaitFor([&] {
            if (::WaitForSingleObject(program_.process.Get(), 0) == WAIT_OBJECT_0) return true;
            return (main_ = end_to_end::MainWindowOf(program_.id)) != nullptr;
        });
        DWORD code = STILL_ACTIVE;
        ::GetExitCodeProcess(program_.process.Get(), &code);
        ASSERT_EQ(static_cast<DWORD>(STILL_ACTIVE), code)
            << "the program ended at start-up with 0x" << std::hex << code;
        ASSERT_TRUE(shown && main_) << "the main window did not appear";
    }

    // The program answers messages: its window thread is not stuck.
    bool Responds() const {
        DWORD_PTR result = 0;
        return ::SendMessageTimeoutW(main_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kBound, &result) != 0 &&
               !::IsHungAppWindow(main_);
    }

    // Whether the sort arrow shows at the right end of the list column ending at x: a few pixels of
    // its dark blue (the list panel's inner left edge is at 9, its column header band at 170).
    bool ArrowAt(int x) const {
        const base::MemoryCanvas canvas = CaptureWindow(main_);
        const RECT box{9 + x - 12, 175, 9 + x, 187};
        return CountPixels(canvas, box, [](int r, int g, int b) { return r < 0x80 && g < 0x90 && b > 0x90; }) >= 6;
    }

    // Pixels of the window that change only with the skin: the title bar and the column headers.
    std::vector<unsigned> SkinPixels() const {
        const base::MemoryCanvas canvas = CaptureWindow(main_);
        std::vector<unsigned> pixels;
        for (const RECT& area : {RECT{0, 0, 800, 37}, RECT{600, 90, 795, 150}, RECT{9, 165, 791, 195}}) {
            for (int y = area.top; y < area.bottom && y < canvas.Height(); ++y) {
                for (int x = area.left; x < area.right && x < canvas.Width(); ++x)
                    pixels.push_back(PixelAt(canvas, x, y));
            }
        }
        return pixels;
    }

    // The skin pixels of the copy started without a skin folder: how the built-in skin looks.
    void BuiltInSkinPixels(std::vector<unsigned>& pixels) {
        Start();
        ASSERT_TRUE(WaitFor([&] { return ArrowAt(570); })) << "the list is drawn, sorted by memory";
        // Painted to the end: two looks a moment apart agree.
        ASSERT_TRUE(WaitFor([&] {
            pixels = SkinPixels();
            PumpMessagesFor(250);
            return pixels == SkinPixels();
        }));
        Screenshot(L"hostile_reference");
        Quit();
    }

    // Waits until the skin pixels equal `expected`; on failure, how many differ.
    ::testing::AssertionResult LooksLike(const std::vector<unsigned>& expected) const {
        std::vector<unsigned> seen;
        if (WaitFor([&] { return (seen = SkinPixels()) == expected; })) return ::testing::AssertionSuccess();
        std::size_t differ = 0;
        for (std::size_t i = 0; i < seen.size() && i < expected.size(); ++i) differ += seen[i] != expected[i];
        return ::testing::AssertionFailure() << differ << " of " << expected.size() << " pixels differ";
    }

    // Waits until the support log holds every one of `lines`.
    ::testing::AssertionResult LogNames(std::initializer_list<const wchar_t*> lines) const {
        // Judged on the read that the wait ended with: a read while the program appends to the log
        // can come back empty.
        std::wstring log;
        WaitFor([&] {
            log = Log();
            for (const wchar_t* line : lines) {
                if (log.find(line) == std::wstring::npos) return false;
            }
            return true;
        });
        for (const wchar_t* line : lines) {
            if (log.find(line) == std::wstring::npos) {
                return ::testing::AssertionFailure()
                       << "the log does not name \"" << base::WideToUtf8(line) << "\"; it holds:\n"
                       << base::WideToUtf8(log);
            }
        }
        return ::testing::AssertionSuccess();
    }

    // The files were taken: once the support log names `witness` (a file refused on purpose, so the
    // log is known to be written and the skin folder read), it holds no line that refuses or passes
    // over any of `files`, and no refused layout or string table.
    ::testing::AssertionResult Accepted(const wchar_t* witness, std::initializer_list<const wchar_t*> files) const {
        if (!WaitFor([&] { return Log().find(witness) != std::wstring::npos; })) {
            return ::testing::AssertionFailure()
                   << "the log does not name \"" << base::WideToUtf8(witness) << "\"; it holds:\n"
                   << base::WideToUtf8(Log());
        }
        PumpMessagesFor(1000);  // lines the program writes right after the witness
        // A read while the program appends can come back short: the log only grows, so a read
        // that still names the witness holds everything written before it.
        std::wstring log;
        WaitFor([&] { return (log = Log()).find(witness) != std::wstring::npos; });
        std::vector<std::wstring> refusals{L"Layout refused", L"String table refused"};
        for (const wchar_t* file : files) {
            refusals.push_back(std::wstring(L"Skin file ") + file);
            refusals.push_back(std::wstring(L"Skin picture ") + file);
        }
        for (const std::wstring& refusal : refusals) {
            if (log.find(refusal) != std::wstring::npos) {
                return ::testing::AssertionFailure()
                       << "the log says \"" << base::WideToUtf8(refusal) << "\"; it holds:\n"
                       << base::WideToUtf8(log);
            }
        }
        return ::testing::AssertionSuccess();
    }

    // "vellum.ini" beside the copy: whether a speed-up request opens the checklist when a window
    // could be closed (`check`), and no speed-up done yet.
    void WriteSettings(int check) {
        ASSERT_TRUE(TempFolder::WriteBytes(folder_.File(L"vellum.ini"),
                                           "[perfopt]\r\ncheck=" + std::to_string(check) + "\r\n"));
    }

    // The time the last speed-up recorded in "vellum.ini" (empty before the first).
    std::wstring FreeTime() const {
        wchar_t buffer[64] = {};
        ::GetPrivateProfileStringW(L"FreeMem", L"FreeTime", L"", buffer, 64, folder_.File(L"vellum.ini").c_str());
        return buffer;
    }

    // A second start of the copy with `arguments` (it hands them to the running one); its exit code.
    DWORD SecondStart(const std::wstring& arguments) {
        ChildProcess second = StartProgram(exe_, arguments);
        return second.process ? WaitPumping(second, kBound) : 1;
    }

    // The program's one shown window besides the main window, made by the dialog host (a speed-up
    // window or a message box); null when there is none within the bound, or more than one.
    HWND WaitForOtherWindow() const {
        HWND found = nullptr;
        WaitFor([&] {
            std::vector<HWND> others;
            for (HWND window : end_to_end::DialogWindowsOf(program_.id)) {
                if (window != main_) others.push_back(window);
            }
            found = others.size() == 1 ? others.front() : nullptr;
            return found != nullptr;
        });
        return found;
    }

    // Clicks a point of such a window with the real mouse (a button of its built-in layout), and
    // waits until the window has gone.
    bool ClickAway(HWND window, POINT client) const {
        end_to_end::RealClick(end_to_end::ScreenPoint(window, client.x, client.y));
        return WaitFor([&] { return !::IsWindowVisible(window); });
    }

    static SIZE ClientSize(HWND window) {
        RECT client{};
        ::GetClientRect(window, &client);
        return SIZE{client.right, client.bottom};
    }

    // The support log (UTF-16 with a byte-order mark), as text.
    std::wstring Log() const {
        const std::string bytes = TempFolder::ReadBytes(folder_.File(L"netmon.log"));
        std::wstring text;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8));
        }
        return text;
    }

    void Quit() {
        EXPECT_EQ(0u, end_to_end::SetQuitEvent()) << "the program's quit event exists";
        EXPECT_EQ(0u, WaitPumping(program_, kBound)) << "the program ended normally";
    }

    void Screenshot(const std::wstring& name) {
        PumpMessagesFor(300);
        SaveCanvasForReview(CaptureWindow(main_), name);
    }

    TempFolder folder_;
    std::wstring exe_;
    std::wstring skins_;
    ChildProcess program_;
    HWND main_ = nullptr;
};

TEST_F(HostileSkinFolder, RefusedFilesGiveWayToTheBuiltInOnesAndAreNamedInTheLog) {
    std::vector<unsigned> builtIn;
    BuiltInSkinPixels(builtIn);
    ASSERT_FALSE(HasFatalFailure());

    MakeSkinFolder();
    const std::string skins = BuiltInXml(100);
    ASSERT_FALSE(skins.empty());
    Write(L"100.xml", skins.substr(0, skins.size() / 2));  // truncated in the middle of an element
    Write(L"101.xml", "<style>" + Nested("class", 5000) + "</style>");
    std::string strings = "<string>";
    for (int i = 0; i < 400000; ++i) strings += "<s id='7'>x</s>";  // some MB: a tree TinyXML would not fit
    Write(L"102.xml", strings + "</string>");
    // The main window's layout fans out: each file includes the next one twice, thirty times.
    Write(L"103.xml",
          "<layer title=\"Hostile\" width=\"300\" height=\"200\"><body><dlgfile src=\"600\"/>"
          "<dlgfile src=\"600\"/></body></layer>");
    for (int i = 600; i < 630; ++i) {
        const std::string next = std::to_string(i + 1);
        Write(std::to_wstring(i) + L".xml",
              "<dlg><dlgfile src=\"" + next + "\"/><dlgfile src=\"" + next + "\"/><text>fan</text></dlg>");
    }
    Write(L"630.xml", "<dlg><text>fan</text></dlg>");
    // A process row that includes itself through another file.
    std::string row = BuiltInXml(200);
    const std::size_t end = row.rfind("</dlg>");
    ASSERT_NE(std::string::npos, end);
    row.insert(end, "<dlgfile src=\"640\"/><dlgfile src=\"200\"/>");
    Write(L"200.xml", row);
    Write(L"640.xml", "<dlg><dlgfile src=\"200\"/><dlgfile src=\"640\"/></dlg>");
    ASSERT_TRUE(TempFolder::WriteSparse(Skin(L"201.xml"), 65ll * 1024 * 1024));
    // The message box and speed-up windows' layouts: empty, UTF-16 cut short, cut short.
    Write(L"105.xml", "");
    Write(L"202.xml", std::string("\xFF\xFE\x00<\x00l\x00a\x00y", 10));
    Write(L"203.xml", "<layer");

    // Speed-ups go straight to the progress dialog.
    WriteSettings(0);

    // The main window is found by the built-in title (the skin's layout says "Hostile").
    Start();
    RECT client{};
    ::GetClientRect(main_, &client);
    EXPECT_EQ(800, client.right) << "the built-in layout";
    EXPECT_EQ(570, client.bottom);
    ASSERT_TRUE(WaitFor([&] { return ArrowAt(570); })) << "the list is drawn with the built-in sort arrows";
    EXPECT_TRUE(LooksLike(builtIn)) << "title bar, title text, speed-up button and column headers as built in";
    Screenshot(L"hostile_refused_files");

    EXPECT_TRUE(LogNames({
        L"Skin file 100.xml could not be used",
        L"Skin file 101.xml refused: elements nested deeper than",
        L"Skin file 102.xml refused: more than",
        L"Layout refused: more than 20000 elements",
        L"Skin file 103.xml could not be used",
        L"Skin file 201.xml refused: larger than 64 MB",
    }));
    EXPECT_TRUE(Responds());

    // The windows that read the other broken files, opened as a user would: a speed-up (the
    // progress dialog, 202), another one moments later (the message box saying it was just done,
    // 105), and with a frozen window and the checklist on, the checklist (203). Each opens with
    // its built-in layout.
    EXPECT_EQ(0u, SecondStart(L"-ONEKEYSPEEDUP"));
    HWND progress = WaitForOtherWindow();
    ASSERT_NE(nullptr, progress) << "the progress dialog opened";
    EXPECT_EQ(440, ClientSize(progress).cx) << "the built-in progress layout";
    EXPECT_EQ(160, ClientSize(progress).cy);
    EXPECT_TRUE(WaitFor([&] { return !FreeTime().empty(); })) << "the speed-up ran";
    Screenshot(L"hostile_refused_progress");
    ASSERT_TRUE(ClickAway(progress, POINT{380, 125})) << "its OK button";

    EXPECT_EQ(0u, SecondStart(L"-ONEKEYSPEEDUP"));
    HWND box = WaitForOtherWindow();
    ASSERT_NE(nullptr, box) << "the message box opened";
    EXPECT_GT(ClientSize(box).cx, 100) << "a message box of the built-in layout";
    SaveCanvasForReview(CaptureWindow(box), L"hostile_refused_message_box");
    ASSERT_TRUE(ClickAway(box, POINT{ClientSize(box).cx - 23, 13})) << "its close button";

    WriteSettings(1);
    const std::wstring title = L"QMO hostile frozen " + std::to_wstring(::GetCurrentProcessId());
    ChildProcess frozen = StartProgram(TestProgramFolder() + L"\\window_child.exe", L"hang \"" + title + L"\" 300000");
    ASSERT_TRUE(frozen.process);
    EXPECT_TRUE(WaitFor([&] {
        HWND window = ::FindWindowW(L"QmoTestWindowChild", title.c_str());
        return window && ::IsHungAppWindow(window);
    })) << "the frozen window";
    EXPECT_EQ(0u, SecondStart(L"-ONEKEYSPEEDUP"));
    HWND checklist = WaitForOtherWindow();
    ASSERT_NE(nullptr, checklist) << "the checklist opened";
    EXPECT_EQ(500, ClientSize(checklist).cx) << "the built-in checklist layout";
    EXPECT_EQ(480, ClientSize(checklist).cy);
    Screenshot(L"hostile_refused_checklist");
    // The empty 105.xml is passed over like a missing file, without a line; the other two are named.
    EXPECT_TRUE(LogNames({L"Skin file 202.xml could not be used", L"Skin file 203.xml could not be used"}));
    EXPECT_TRUE(Responds());
    // The quit event closes the checklist and ends the program.
    Quit();
    end_to_end::EndIfRunning(frozen);
}

TEST_F(HostileSkinFolder, PicturesThatLieAboutThemselvesGiveWayToTheBuiltInOnes) {
    std::vector<unsigned> builtIn;
    BuiltInSkinPixels(builtIn);
    ASSERT_FALSE(HasFatalFailure());

    // Headers declaring huge sizes (with sound chunks and checksums), a picture cut short, an empty
    // file, noise, a bitmap whose pixels end early.
    MakeSkinFolder();
    Write(L"301.png", Png(16384, 16384, 1));
    Write(L"302.png", Png(100000, 24, 1));
    const std::string sort = Png(24, 12, 12);
    Write(L"309.png", sort.substr(0, sort.size() / 2));
    Write(L"340.png", "");
    Write(L"303.png", std::string(3000, '\x89'));
    Write(L"140.bmp", Bmp(30000, 30000, 64));
    Write(L"108.bmp", Bmp(800, 600, 1000));
    Write(L"102.bmp", Bmp(-5, 0x7FFFFFFF, 0));

    Start();
    ASSERT_TRUE(WaitFor([&] { return ArrowAt(570); })) << "the list is drawn with the built-in sort arrows";
    EXPECT_TRUE(LooksLike(builtIn)) << "title bar, its buttons, the speed-up button and the column headers as built in";
    Screenshot(L"hostile_pictures");
    EXPECT_TRUE(LogNames({
        L"Skin picture 301.png refused",
        L"Skin picture 302.png refused",
        L"Skin picture 303.png refused",
        L"Skin picture 309.png refused",
        L"Skin picture 140.bmp refused",
        L"Skin picture 108.bmp refused",
        L"Skin picture 102.bmp refused",
    }));
    EXPECT_TRUE(Responds());
    Quit();
}

TEST_F(HostileSkinFolder, TextsDrawnWithHostileStylesAndFormatsWithOtherConversions) {
    // The built-in layouts, so that every text is drawn: with text modes that would have DrawTextW
    // write into the text or stop the process, colours, fonts and margins out of range, and
    // string-table texts whose conversions take other arguments than the program passes.
    std::vector<unsigned> builtIn;
    BuiltInSkinPixels(builtIn);
    ASSERT_FALSE(HasFatalFailure());

    MakeSkinFolder();
    const std::string styles = Poisoned(101);
    ASSERT_FALSE(styles.empty());
    Write(L"101.xml", styles);
    const std::string table = BuiltInXml(102);
    ASSERT_NE(std::string::npos, table.find("%d"));
    Write(L"102.xml", WrongConversions(table));
    Write(L"301.png", Png(16384, 16384, 1));  // refused: the witness that the log is written

    Start();
    // The files were taken (the log refuses neither), and the styles show: the title bar, the
    // speed-up button and the column headers no longer look as built in.
    EXPECT_TRUE(Accepted(L"Skin picture 301.png refused", {L"101.xml", L"102.xml"}));
    EXPECT_TRUE(WaitFor([&] { return SkinPixels() != builtIn; })) << "the poisoned styles show";
    // Some refreshes of the figures and lists (every one to three seconds) with these texts; the
    // program must still answer afterwards.
    PumpMessagesFor(7000);
    EXPECT_TRUE(Responds());
    Screenshot(L"hostile_texts");
    Quit();
}

TEST_F(HostileSkinFolder, SpeedUpWindowWithHostileStylesAndFormats) {
    // The speed-up asked for at start, its window drawn from the built-in layout with the styles
    // poisoned and the freed-memory texts taking numbers where the program passes texts.
    MakeSkinFolder();
    const std::string styles = Poisoned(101);
    ASSERT_FALSE(styles.empty());
    Write(L"101.xml", styles);
    Write(L"102.xml", WrongConversions(BuiltInXml(102)));
    Write(L"301.png", Png(16384, 16384, 1));  // refused: the witness that the log is written
    // The progress dialog, not the checklist: it trims at once and shows the freed memory.
    WriteSettings(0);

    Start(L"-ONEKEYSPEEDUP");
    HWND dialog = WaitForOtherWindow();
    ASSERT_NE(nullptr, dialog) << "the progress dialog opened";
    EXPECT_EQ(440, ClientSize(dialog).cx);
    EXPECT_EQ(160, ClientSize(dialog).cy);
    // The speed-up ran and its result, the freed-memory texts, shows.
    EXPECT_TRUE(WaitFor([&] { return !FreeTime().empty(); })) << "the speed-up ran";
    EXPECT_TRUE(WaitFor([&] {
        return CountPixels(CaptureWindow(dialog), RECT{30, 52, 70, 92},
                           [](int r, int g, int b) { return g > 150 && r < 120 && b < 120; }) > 100;
    })) << "the result panel shows";
    EXPECT_TRUE(Accepted(L"Skin picture 301.png refused", {L"101.xml", L"102.xml"}));
    PumpMessagesFor(2000);
    EXPECT_TRUE(Responds());
    SaveCanvasForReview(CaptureWindow(dialog), L"hostile_speedup");
    // The quit event ends the program with the window still open.
    Quit();
}

TEST_F(HostileSkinFolder, FilesThatLoadWithHostileValuesNeitherCrashNorHangTheProgram) {
    MakeSkinFolder();
    // Every attribute of the skins, styles, windows and rows, the windows' sizes and the heights
    // of most rows aside; the process rows ask for a height of 2 GB.
    const struct {
        unsigned id;
        std::string xml;
    } poisoned[] = {
        {100, Poisoned(100)},
        {101, Poisoned(101)},
        {103, Poisoned(103, {{"width", "812"}, {"height", "583"}})},
        {200, Poisoned(200, {{"height", "2147483647"}})},
        {201, Poisoned(201, {{"height", "32"}})},
        {202, Poisoned(202, {{"width", "452"}, {"height", "173"}})},
        {203, Poisoned(203, {{"width", "512"}, {"height", "493"}})},
        {204, Poisoned(204, {{"height", "26"}})},
    };
    for (const auto& file : poisoned) {
        ASSERT_FALSE(file.xml.empty()) << file.id;
        Write(std::to_wstring(file.id) + L".xml", file.xml);
    }
    const std::string table = BuiltInXml(102);
    ASSERT_NE(std::string::npos, table.find("%d"));
    Write(L"102.xml", WrongConversions(table));
    // Pictures that are sound but far smaller than the frames cut from them, or upside down.
    for (const wchar_t* name : {L"301.png", L"303.png", L"309.png", L"340.png", L"305.png"}) Write(name, Png(1, 1, 1));
    for (const wchar_t* name : {L"140.bmp", L"102.bmp", L"103.bmp", L"108.bmp"}) Write(name, Bmp(1, -1, 4));

    WriteSettings(0);

    // With the speed-up asked for at start, so that its window loads a poisoned layout too. The
    // windows take the sizes the poisoned layouts give them (the built-in ones are 800 x 570 and
    // 440 x 160): the files were used.
    Start(L"-ONEKEYSPEEDUP");
    EXPECT_EQ(812, ClientSize(main_).cx);
    EXPECT_EQ(583, ClientSize(main_).cy);
    HWND dialog = WaitForOtherWindow();
    ASSERT_NE(nullptr, dialog) << "the speed-up window opened";
    EXPECT_EQ(452, ClientSize(dialog).cx);
    EXPECT_EQ(173, ClientSize(dialog).cy);
    EXPECT_TRUE(LogNames({L"Layout refused: rows of 2147483647 pixels", L"Skin file 200.xml could not be used"}));
    // Every other file was taken.
    const std::wstring log = Log();
    for (const wchar_t* file : {L"100.xml", L"101.xml", L"102.xml", L"103.xml", L"202.xml", L"204.xml"}) {
        EXPECT_EQ(std::wstring::npos, log.find(std::wstring(L"Skin file ") + file)) << base::WideToUtf8(log);
    }
    EXPECT_EQ(std::wstring::npos, log.find(L"String table refused")) << base::WideToUtf8(log);
    // Some refreshes of the lists and figures (every one to three seconds) with the hostile texts,
    // styles and positions; the program must still answer afterwards.
    PumpMessagesFor(7000);
    EXPECT_TRUE(Responds());
    Screenshot(L"hostile_values");
    Quit();
}

// A process row that includes one large file (a layout holding one long comment) from thousands
// of elements, and large distinct files beside it: within the element, depth and cycle bounds, but
// without a bound on what one load parses it kept the program's window thread parsing for minutes
// at every row fill. The program stays responsive and quits on its event at once.
TEST_F(HostileSkinFolder, IncludesOfLargeFilesAreParsedOnceAndBounded) {
    MakeSkinFolder();
    const std::string large = "<dlg><!--" + std::string(1024 * 1024, 'x') + "--></dlg>";
    Write(L"650.xml", large);
    std::string row = BuiltInXml(200);
    const std::size_t end = row.rfind("</dlg>");
    ASSERT_NE(std::string::npos, end);
    std::string includes;
    for (int i = 0; i < 9000; ++i) includes += "<dlgfile src=\"650\"/>";
    row.insert(end, includes);
    Write(L"200.xml", row);
    // The window rows include twelve distinct large files: past the bytes one load may parse.
    std::string windowRow = BuiltInXml(201);
    const std::size_t windowEnd = windowRow.rfind("</dlg>");
    ASSERT_NE(std::string::npos, windowEnd);
    for (int i = 660; i < 672; ++i) {
        Write(std::to_wstring(i) + L".xml", large);
        windowRow.insert(windowEnd, "<dlgfile src=\"" + std::to_string(i) + "\"/>");
    }
    Write(L"201.xml", windowRow);

    Start();
    ASSERT_TRUE(WaitFor([&] { return ArrowAt(570); })) << "the list is drawn";
    EXPECT_TRUE(LogNames({L"Layout refused: included files of more than"}));
    for (int i = 0; i < 3; ++i) {
        PumpMessagesFor(1000);  // refreshes fill the rows again
        EXPECT_TRUE(Responds());
    }
    // The quit event is answered within seconds, not after minutes of parsing.
    EXPECT_EQ(0u, end_to_end::SetQuitEvent());
    EXPECT_EQ(0u, WaitPumping(program_, 15000)) << "the program ended on its event within 15 s";
}

}  // namespace
