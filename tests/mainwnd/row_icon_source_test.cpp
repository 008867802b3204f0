#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <vector>

#include "base/file_icon_loader.h"
#include "base/gdi_guards.h"
#include "base/handle.h"
#include "common/temp_folder.h"
#include "mainwnd/process_row_facts.h"
#include "monitor/host_suite/app_context.h"
#include "monitor/windows/file_icon.h"

namespace {

// The icon drawn at `size` over a background of `background`, pixel by pixel.
std::vector<DWORD> Drawn(HICON icon, int size, DWORD background) {
    base::MemoryCanvas canvas = base::MemoryCanvas::CreateDib(size, size);
    for (int i = 0; i < size * size; ++i) canvas.Bits()[i] = background;
    ::DrawIconEx(canvas.Dc(), 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    ::GdiFlush();
    std::vector<DWORD> pixels(canvas.Bits(), canvas.Bits() + size * size);
    for (DWORD& pixel : pixels) pixel &= 0xFFFFFF;
    return pixels;
}

BOOL CALLBACK TakeFirstGroup(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
    auto* first = reinterpret_cast<std::wstring*>(param);
    *first = IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name)) : std::wstring(name);
    return FALSE;
}

// The program's first icon group at `size`, loaded from its resources: what the shell shows for an
// executable that has icons of its own.
base::UniqueIcon FirstIconGroup(const std::wstring& path, int size) {
    base::UniqueModule module(::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!module) return {};
    std::wstring first;
    ::EnumResourceNamesW(module.Get(), RT_GROUP_ICON, TakeFirstGroup, reinterpret_cast<LONG_PTR>(&first));
    if (first.empty()) return {};
    return base::UniqueIcon(static_cast<HICON>(::LoadImageW(module.Get(), first.c_str(), IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
}

}  // namespace

// Rows read an executable's icon from its own resources rather than through the shell's image
// lists; for a program with an icon of its own they must show exactly what the shell showed.
TEST(RowIconSource, ProgramsWithIconsLookAsTheShellDrewThem) {
    const std::wstring program = ProgramUnderTest();
    struct Case {
        int size;
        UINT shellFlags;
    };
    for (const Case& c : {Case{::GetSystemMetrics(SM_CXSMICON), SHGFI_ICON | SHGFI_SMALLICON},
                          Case{::GetSystemMetrics(SM_CXICON), SHGFI_ICON}}) {
        SCOPED_TRACE(c.size);
        base::LoadedFileIcon own = base::LoadFileIcon(program, c.size);
        ASSERT_TRUE(own.icon);
        EXPECT_EQ(own.source, base::FileIconSource::OwnIcon);

        const base::UniqueIcon resource = FirstIconGroup(program, c.size);
        ASSERT_TRUE(resource);
        SHFILEINFOW info{};
        ASSERT_NE(::SHGetFileInfoW(program.c_str(), 0, &info, sizeof(info), c.shellFlags), 0u);
        const base::UniqueIcon shell(info.hIcon);
        ASSERT_TRUE(shell);
        // What the rows draw: process rows the large icon of their cache, window rows the
        // small one of the application context's.
        ZFileIconCache processIcons;
        CAppContext context(L"");
        HICON rowIcon = c.size == ::GetSystemMetrics(SM_CXSMICON) ? GetFileSmallIcon(program, context)
                                                                  : processIcons.GetFileIcon(program);
        ASSERT_NE(rowIcon, nullptr);
        for (DWORD background : {DWORD{0xFFFFFF}, DWORD{0x000000}}) {
            const std::vector<DWORD> drawn = Drawn(own.icon.Get(), c.size, background);
            EXPECT_EQ(drawn, Drawn(resource.Get(), c.size, background));
            EXPECT_EQ(Drawn(rowIcon, c.size, background), drawn);
            // Windows' shell shows an executable's first icon group; Wine's shows a generic
            // program icon instead, so the comparison with the shell holds only where it drew
            // the file's own icon.
            const std::vector<DWORD> shellDrawn = Drawn(shell.Get(), c.size, background);
            if (shellDrawn == Drawn(resource.Get(), c.size, background)) {
                EXPECT_EQ(drawn, shellDrawn);
            }
        }
    }
}
