// One language at a time: the built-in English and Simplified Chinese string tables are twins (same
// ids, same placeholders, count forms only where the language has them, each in its own language);
// the choice of the UI language (user's UI language, the setting, the skin folder's table over
// both); the text a count picks; the fonts, menus and pictures that go with the language.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/strings.h"
#include "common/temp_folder.h"
#include "uxframework/resources/font_pool.h"
#include "uxframework/resources/layout_walk.h"
#include "uxframework/resources/res_loader.h"
#include "uxframework/resources/string_table.h"
#include "uxframework/resources/table_text.h"
#include "uxframework/resources/ui_language.h"
#include "uxframework/skins/bootstrap.h"
#include "uxframework/skins/skin_pool.h"
#include "uxframework/resources/style.h"

namespace {

constexpr LANGID kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
constexpr LANGID kChineseSimplified = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);

// Every test leaves the loader, the language and the program's own tables as the other tests
// expect them: no skin folder, no language preference, the English texts.
class LanguageTest : public ::testing::Test {
protected:
    void TearDown() override {
        UxResLoader::SetSkinFolder(L"");
        UxResLoader::SetLanguage(0);
        UxSetCurrentUiLanguage(UxUiLanguage::kEnglish);
        UxFontPool::SetDefaultFont(L"Tahoma", -12);
        UxSkinPool::Load(100);
        UxStylePool::Load(101);
        UxString::Clear();
        UxString::Load(102);
    }

    // The built-in string table of one resource language, read as the table reads it.
    static UxStringTexts BuiltInTable(LANGID language) {
        UxResLoader::SetLanguage(language);
        std::vector<char> bytes;
        const bool found = UxResLoader::LoadData(102, L"xml", bytes);
        UxResLoader::SetLanguage(0);
        UxStringTexts texts;
        int tooLong = 0;
        EXPECT_TRUE(found);
        if (!found) return texts;
        EXPECT_EQ(UxStringTableRead::kRead,
                  UxReadStringTable(
                      std::string_view(bytes.data(), bytes.size() - 1),
                      [](std::string_view utf8) { return base::Utf8ToWide(utf8); }, texts, tooLong));
        return texts;
    }

    static std::string Kinds(const std::wstring& text) {
        std::string kinds;
        EXPECT_TRUE(TableTextConversions(text, kinds)) << base::WideToUtf8(text);
        return kinds;
    }

    static std::wstring Text(int id) {
        const wchar_t* text = UxString::Get(id);
        return text ? text : L"<missing>";
    }
};

bool IsHan(wchar_t c) {
    // CJK radicals and punctuation, kana, the unified ideographs and their extension A,
    // compatibility ideographs, and the full-width forms (full-width punctuation included).
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

// The words of a text outside its markup tags and placeholders.
std::set<std::wstring> LatinWords(const std::wstring& text) {
    std::set<std::wstring> words;
    std::wstring word;
    bool inTag = false;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const wchar_t c = i < text.size() ? text[i] : L' ';
        if (c == L'<') inTag = true;
        const bool letter = !inTag && ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'));
        if (letter) {
            word += c;
        } else {
            if (!word.empty()) words.insert(word);
            word.clear();
        }
        if (c == L'>') inTag = false;
        // The table's line breaks are a backslash and an "n".
        if (c == L'\\' && i + 1 < text.size() && text[i + 1] == L'n') ++i;
        // A placeholder's letters ("%s", "%I64u") are not words.
        if (c == L'%' && i + 1 < text.size()) {
            std::size_t end = i + 1;
            if (text.compare(end, 3, L"I64") == 0) end += 3;
            i = end;
        }
    }
    return words;
}

TEST_F(LanguageTest, BothBuiltInTablesHaveTheSameIdsAndPlaceholders) {
    const UxStringTexts english = BuiltInTable(kEnglishUs);
    const UxStringTexts chinese = BuiltInTable(kChineseSimplified);
    ASSERT_FALSE(english.general.empty());
    ASSERT_EQ(english.general.size(), chinese.general.size());
    for (const auto& [id, text] : english.general) {
        SCOPED_TRACE(id);
        auto other = chinese.general.find(id);
        ASSERT_NE(other, chinese.general.end()) << "the Chinese table lacks it";
        EXPECT_EQ(Kinds(text), Kinds(other->second)) << "the same conversions in the same order";
        EXPECT_FALSE(text.empty());
        EXPECT_FALSE(other->second.empty());
    }
    // Count forms: English has them for the texts that take a count first, each with the general
    // form's conversions; Chinese has none (every count takes the general text).
    const std::set<int> counted = {60, 61, 66, 519, 520, 521, 525};
    std::set<int> withForms;
    for (const auto& [id, text] : english.one) {
        SCOPED_TRACE(id);
        withForms.insert(id);
        auto general = english.general.find(id);
        ASSERT_NE(general, english.general.end()) << "a count form needs the general text";
        EXPECT_EQ(Kinds(general->second), Kinds(text));
        EXPECT_EQ('d', Kinds(text).front()) << "the count is the first number";
        EXPECT_NE(general->second, text);
    }
    EXPECT_EQ(counted, withForms);
    EXPECT_TRUE(chinese.one.empty());
}

TEST_F(LanguageTest, EachTableIsInItsOwnLanguage) {
    const UxStringTexts english = BuiltInTable(kEnglishUs);
    const UxStringTexts chinese = BuiltInTable(kChineseSimplified);
    for (const auto* forms : {&english.general, &english.one}) {
        for (const auto& [id, text] : *forms) {
            for (wchar_t c : text) {
                EXPECT_FALSE(IsHan(c)) << "English text " << id << " holds U+" << std::hex << static_cast<int>(c);
            }
        }
    }
    // Chinese texts hold no English words apart from names and abbreviations (the product's name,
    // the host suite's, CPU, I/O, ID).
    const std::set<std::wstring> allowed = {L"Quillon", L"Memory", L"Optimizer", L"Zelvo", L"CPU", L"I", L"O", L"ID"};
    int withHan = 0;
    for (const auto& [id, text] : chinese.general) {
        if (id == 317 || id == 326) continue;  // the message box's markup
        for (const std::wstring& word : LatinWords(text)) {
            EXPECT_EQ(1u, allowed.count(word)) << "Chinese text " << id << ": " << base::WideToUtf8(word);
        }
        for (wchar_t c : text) {
            if (IsHan(c)) {
                ++withHan;
                break;
            }
        }
    }
    EXPECT_GT(withHan, 60) << "the Chinese table is translated";
}

TEST_F(LanguageTest, TheLanguageIsChosenByTheUiLanguageThenTheSettingThenTheSkinFolder) {
    TempFolder skin;
    ASSERT_TRUE(TempFolder::WriteBytes(skin.File(L"102.xml"), "<string><s id=\"530\">Skin tab</s></string>"));
    const std::wstring english530 = L"All Programs";
    const std::wstring chinese530 = L"\u6240\u6709\u7A0B\u5E8F";  // 所有程序
    const std::wstring english531 = L"Opened Windows";
    const std::wstring chinese531 = L"\u5DF2\u6253\u5F00\u7684\u7A97\u53E3";  // 已打开的窗口
    const struct {
        LANGID uiLanguage;
        const wchar_t* setting;
        bool skinFolder;
        UxUiLanguage language;
        const std::wstring& text530;
        const std::wstring& text531;
    } cases[] = {
        {kEnglishUs, L"", false, UxUiLanguage::kEnglish, english530, english531},
        {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), L"", false, UxUiLanguage::kEnglish, english530, english531},
        {MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT), L"", false, UxUiLanguage::kEnglish, english530, english531},
        {kChineseSimplified, L"", false, UxUiLanguage::kChinese, chinese530, chinese531},
        {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL), L"", false, UxUiLanguage::kChinese, chinese530,
         chinese531},
        {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_HONGKONG), L"", false, UxUiLanguage::kChinese, chinese530,
         chinese531},
        {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SINGAPORE), L"", false, UxUiLanguage::kChinese, chinese530,
         chinese531},
        // The setting wins over the UI language.
        {kChineseSimplified, L"en", false, UxUiLanguage::kEnglish, english530, english531},
        {kEnglishUs, L"zh", false, UxUiLanguage::kChinese, chinese530, chinese531},
        {kEnglishUs, L" ZH ", false, UxUiLanguage::kChinese, chinese530, chinese531},
        {kChineseSimplified, L"En", false, UxUiLanguage::kEnglish, english530, english531},
        // Values it does not know leave the choice to the UI language.
        {kChineseSimplified, L"fr", false, UxUiLanguage::kChinese, chinese530, chinese531},
        {kEnglishUs, L"zh-CN", false, UxUiLanguage::kEnglish, english530, english531},
        {kEnglishUs, L"chinese", false, UxUiLanguage::kEnglish, english530, english531},
        {kChineseSimplified, L"1", false, UxUiLanguage::kChinese, chinese530, chinese531},
        // The skin folder's table is laid over the chosen language's: its texts win, the others
        // stay in that language.
        {kEnglishUs, L"", true, UxUiLanguage::kEnglish, L"Skin tab", english531},
        {kChineseSimplified, L"", true, UxUiLanguage::kChinese, L"Skin tab", chinese531},
        {kEnglishUs, L"zh", true, UxUiLanguage::kChinese, L"Skin tab", chinese531},
        {kChineseSimplified, L"en", true, UxUiLanguage::kEnglish, L"Skin tab", english531},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "UI language 0x" << std::hex << c.uiLanguage << ", setting \""
                                        << base::WideToUtf8(c.setting) << "\", skin folder " << c.skinFolder);
        EXPECT_EQ(c.language, ChooseUiLanguage(c.uiLanguage, c.setting));
        UxResLoader::SetSkinFolder(L"");
        UxString::Clear();
        UxBootstrapFor(c.skinFolder ? skin.Path() : skin.Path() + L"\\missing", c.uiLanguage, c.setting);
        EXPECT_EQ(c.language, UxCurrentUiLanguage());
        EXPECT_EQ(c.text530, Text(530));
        EXPECT_EQ(c.text531, Text(531));
        EXPECT_EQ(L"Quillon Memory Optimizer", Text(7)) << "the product's name is the same in both";
    }
}

TEST_F(LanguageTest, ACountPicksTheFormForOneOnlyWhereTheTableHasIt) {
    ASSERT_TRUE(
        UxString::LoadFromXml(u8"<string>"
                              u8"<s id=\"1\" count=\"one\">%d window</s>"
                              u8"<s id=\"1\">%d windows</s>"
                              u8"<s id=\"2\">%d \u4E2A\u7A97\u53E3</s>"
                              u8"<s id=\"3\" count=\"few\">a form this table does not know</s>"
                              u8"<s id=\"3\">%d items</s>"
                              u8"</string>"));
    const struct {
        int id;
        long long count;
        const wchar_t* text;
    } cases[] = {
        {1, 1, L"%d window"},
        {1, 0, L"%d windows"},
        {1, 2, L"%d windows"},
        {1, 11, L"%d windows"},
        {1, -1, L"%d windows"},
        {1, 21, L"%d windows"},
        {1, 4294967297, L"%d windows"},  // 2^32 + 1 is not one
        {2, 1, L"%d \u4E2A\u7A97\u53E3"},
        {2, 2, L"%d \u4E2A\u7A97\u53E3"},  // no plural forms
        {3, 1, L"%d items"},               // an unknown form is passed over, not taken for the general text
        {3, 3, L"%d items"},
    };
    for (const auto& c : cases) {
        const wchar_t* text = UxString::GetForCount(c.id, c.count);
        ASSERT_NE(nullptr, text) << c.id << " " << c.count;
        EXPECT_EQ(std::wstring(c.text), text) << c.id << " " << c.count;
    }
    EXPECT_EQ(nullptr, UxString::GetForCount(4, 1));
    EXPECT_EQ(std::wstring(L"%d windows"), UxString::Get(1)) << "Get gives the general text";

    // A later table that gives the id again without a form for one drops the earlier form: a
    // skin's text must not be paired with the built-in table's form for one.
    ASSERT_TRUE(UxString::LoadFromXml("<string><s id=\"1\">Windows: %d</s></string>"));
    EXPECT_EQ(std::wstring(L"Windows: %d"), UxString::GetForCount(1, 1));
    // One that gives both replaces both.
    ASSERT_TRUE(UxString::LoadFromXml(
        "<string><s id=\"1\">%d open windows</s><s id=\"1\" count=\"one\">%d open window</s></string>"));
    EXPECT_EQ(std::wstring(L"%d open window"), UxString::GetForCount(1, 1));
    EXPECT_EQ(std::wstring(L"%d open windows"), UxString::GetForCount(1, 5));
}

TEST_F(LanguageTest, TheRealTablesSpeakOfOneAndOfManyInTheirLanguage) {
    const struct {
        UxUiLanguage language;
        int id;
        long long count;
        const wchar_t* expectedPart;
    } cases[] = {
        {UxUiLanguage::kEnglish, 525, 1, L"</c></b> window open."},
        {UxUiLanguage::kEnglish, 525, 2, L"</c></b> windows open."},
        {UxUiLanguage::kEnglish, 525, 0, L"</c></b> windows open."},
        {UxUiLanguage::kEnglish, 66, 1, L"</c></b> item left,"},
        {UxUiLanguage::kEnglish, 66, 3, L"</c></b> items left,"},
        {UxUiLanguage::kEnglish, 60, 1, L"</c></b> window to close:"},
        {UxUiLanguage::kEnglish, 61, 4, L"</c></b> windows unused"},
        {UxUiLanguage::kEnglish, 519, 1, L"</b> day ago"},
        {UxUiLanguage::kEnglish, 519, 2, L"</b> days ago"},
        {UxUiLanguage::kEnglish, 520, 1, L"</b> hour ago"},
        {UxUiLanguage::kEnglish, 521, 45, L"</b> minutes ago"},
        {UxUiLanguage::kChinese, 525, 1, L"</c></b>\u4E2A\u7A97\u53E3"},  // 个窗口
        {UxUiLanguage::kChinese, 525, 2, L"</c></b>\u4E2A\u7A97\u53E3"},
        {UxUiLanguage::kChinese, 519, 1, L"</b>\u5929\u524D"},  // 天前
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " for " << c.count);
        UxResLoader::SetLanguage(UxResourceLanguage(c.language));
        UxString::Clear();
        ASSERT_TRUE(UxString::Load(102));
        const wchar_t* pattern = UxString::GetForCount(c.id, c.count);
        ASSERT_NE(nullptr, pattern);
        const std::wstring text = FormatTableText(pattern, {std::to_wstring(c.count), L"1KB"});
        EXPECT_NE(std::wstring::npos, text.find(c.expectedPart)) << base::WideToUtf8(text);
    }
}

TEST_F(LanguageTest, TheChineseUiTakesAChineseFaceWhereOneIsInstalled) {
    const struct {
        UxUiLanguage language;
        std::set<std::wstring> installed;
        const wchar_t* face;
    } cases[] = {
        {UxUiLanguage::kEnglish, {L"Microsoft YaHei", L"WenQuanYi Micro Hei"}, L"Tahoma"},
        {UxUiLanguage::kChinese,
         {L"Microsoft YaHei UI", L"Microsoft YaHei", L"WenQuanYi Micro Hei"},
         L"Microsoft YaHei UI"},
        {UxUiLanguage::kChinese, {L"Microsoft YaHei", L"WenQuanYi Micro Hei"}, L"Microsoft YaHei"},
        {UxUiLanguage::kChinese, {L"WenQuanYi Micro Hei", L"SimSun"}, L"WenQuanYi Micro Hei"},
        {UxUiLanguage::kChinese, {L"SimSun"}, L"Tahoma"},
        {UxUiLanguage::kChinese, {}, L"Tahoma"},
    };
    for (const auto& c : cases) {
        const std::wstring face =
            UxUiFontFace(c.language, [&](const wchar_t* name) { return c.installed.count(name) != 0; });
        EXPECT_EQ(c.face, face) << c.installed.size();
    }
    EXPECT_TRUE(UxIsFontInstalled(L"Tahoma"));
    EXPECT_FALSE(UxIsFontInstalled(L"No Such Face Anywhere"));

    // Start-up in Chinese uses the face the machine has (here Wine's WenQuanYi), in English Tahoma.
    UxBootstrapFor(L"", kChineseSimplified, L"");
    EXPECT_EQ(std::wstring(UxUiFontFace(UxUiLanguage::kChinese, UxIsFontInstalled)),
              UxFontPool::GetTemplate().lfFaceName);
    UxBootstrapFor(L"", kChineseSimplified, L"en");
    EXPECT_EQ(std::wstring(L"Tahoma"), UxFontPool::GetTemplate().lfFaceName);
}

std::wstring MenuItemText(HMENU menu, UINT command) {
    wchar_t text[128] = {};
    ::GetMenuStringW(menu, command, text, 128, MF_BYCOMMAND);
    return text;
}

TEST_F(LanguageTest, MenusAndTheSpeedUpPictureComeInTheUiLanguage) {
    const struct {
        LANGID language;
        const wchar_t* closeProgram;
        const wchar_t* closeWindow;
    } cases[] = {
        {kEnglishUs, L"Close Program", L"Close Window"},
        {kChineseSimplified, L"\u7ED3\u675F\u7A0B\u5E8F", L"\u5173\u95ED\u7A97\u53E3"},  // 结束程序, 关闭窗口
        {0, L"Close Program", L"Close Window"},  // no preference: as the system finds it (an English UI here)
    };
    for (const auto& c : cases) {
        UxResLoader::SetLanguage(c.language);
        HMENU processMenu = UxResLoader::LoadMenuResource(102);
        HMENU windowMenu = UxResLoader::LoadMenuResource(201);
        ASSERT_NE(nullptr, processMenu);
        ASSERT_NE(nullptr, windowMenu);
        EXPECT_EQ(c.closeProgram, MenuItemText(processMenu, 32775)) << c.language;
        EXPECT_EQ(c.closeWindow, MenuItemText(windowMenu, 32780)) << c.language;
        EXPECT_EQ(3, ::GetMenuItemCount(::GetSubMenu(processMenu, 0)));
        EXPECT_EQ(3, ::GetMenuItemCount(::GetSubMenu(windowMenu, 0)));
        ::DestroyMenu(processMenu);
        ::DestroyMenu(windowMenu);
    }
    EXPECT_EQ(nullptr, UxResLoader::LoadMenuResource(9999));

    // The speed-up button's label is drawn in: each language has its own picture.
    std::vector<char> english;
    std::vector<char> chinese;
    UxResLoader::SetLanguage(kEnglishUs);
    ASSERT_TRUE(UxResLoader::LoadData(303, L"png", english));
    UxResLoader::SetLanguage(kChineseSimplified);
    ASSERT_TRUE(UxResLoader::LoadData(303, L"png", chinese));
    EXPECT_NE(english, chinese);
    // A resource that has no Chinese build is found in its only language.
    std::vector<char> layout;
    EXPECT_TRUE(UxResLoader::LoadData(103, L"xml", layout));
}

}  // namespace
