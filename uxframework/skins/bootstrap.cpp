// Start-up loading of the skin framework's tables, in the order the fonts and styles need.
#include "uxframework/skins/bootstrap.h"

#include <windows.h>

#include "uxframework/resources/font_pool.h"
#include "uxframework/resources/res_loader.h"
#include "uxframework/skins/skin_pool.h"
#include "uxframework/resources/string_table.h"
#include "uxframework/resources/style.h"

void UxBootstrap(const std::wstring& skinFolder) {
    if (!skinFolder.empty()) {
        const DWORD attributes = ::GetFileAttributesW(skinFolder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            UxResLoader::SetSkinFolder(skinFolder);
        }
    }
    // The default font first: styles pick their fonts while they load.
    UxFontPool::SetDefaultFont(L"Tahoma", -12);
    UxSkinPool::Load(100);
    UxStylePool::Load(101);
    UxString::Load(102);
}
