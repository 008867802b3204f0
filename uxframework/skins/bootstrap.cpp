// Start-up loading of the skin framework's tables, in the order the fonts and styles need.
#include "uxframework/skins/bootstrap.h"

#include <windows.h>

#include "uxframework/resources/font_pool.h"
#include "uxframework/resources/res_loader.h"
#include "uxframework/skins/skin_pool.h"
#include "uxframework/resources/string_table.h"
#include "uxframework/resources/style.h"
#include "uxframework/resources/ui_language.h"

void UxBootstrap(const std::wstring& skinFolder, std::wstring_view languageSetting) {
    UxBootstrapFor(skinFolder, ::GetUserDefaultUILanguage(), languageSetting);
}

void UxBootstrapFor(const std::wstring& skinFolder, LANGID userUiLanguage, std::wstring_view languageSetting) {
    if (!skinFolder.empty()) {
        const DWORD attributes = ::GetFileAttributesW(skinFolder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            UxResLoader::SetSkinFolder(skinFolder);
        }
    }
    const UxUiLanguage language = ChooseUiLanguage(userUiLanguage, languageSetting);
    UxSetCurrentUiLanguage(language);
    UxResLoader::SetLanguage(UxResourceLanguage(language));
    // The default font first: styles pick their fonts while they load.
    UxFontPool::SetDefaultFont(UxUiFontFace(language, UxIsFontInstalled), -12);
    UxSkinPool::Load(100);
    UxStylePool::Load(101);
    UxString::Load(102);
}
