// The bounds of one layout load: included files that fan out, element trees nested deeper than
// the walks of them may recurse, and string markers that multiply a long text are refused as a
// whole (nothing of the layout is kept, one diagnostic line says why); a skin-folder layout that is
// refused gives way to the built-in one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/strings.h"
#include "common/temp_folder.h"
#include "uxframework/containers/dialog.h"
#include "uxframework/containers/layout_tags.h"
#include "uxframework/containers/panel.h"
#include "uxframework/host/dialog_view.h"
#include "uxframework/listbox/listbox.h"
#include "uxframework/resources/layout_load.h"
#include "uxframework/resources/res_loader.h"
#include "uxframework/resources/string_table.h"
#include "ux/dialog_test_support.h"
#include "ux/ux_test_support.h"

namespace {

using ux_test::DiagnosticLines;
using ux_test::LoadXml;

std::string Nested(const std::string& tag, int levels, const std::string& inside = "") {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "<" + tag + ">";
    text += inside;
    for (int i = 0; i < levels; ++i) text += "</" + tag + ">";
    return text;
}

class LayoutBounds : public ::testing::Test {
protected:
    void SetUp() override {
        UxResLoader::SetModule(nullptr);
        UxResLoader::SetSkinFolder(folder_.Path());
    }
    void TearDown() override {
        UxResLoader::SetSkinFolder(L"");
        UxString::Clear();
        UxString::Load(102);
    }
    void File(unsigned id, const std::string& xml) {
        ASSERT_TRUE(TempFolder::WriteBytes(folder_.File(std::to_wstring(id) + L".xml"), xml));
    }

    TempFolder folder_;
    DiagnosticLines diagnostics_;
};

TEST_F(LayoutBounds, IncludedFilesThatFanOutAreRefusedAsAWhole) {
    // Each of 30 files includes the next one twice: 2^30 elements if nothing stops it.
    for (unsigned id = 900; id < 930; ++id) {
        File(id, "<dlg><dlgfile src=\"" + std::to_string(id + 1) + "\"/><dlgfile src=\"" + std::to_string(id + 1) +
                     "\"/></dlg>");
    }
    File(930, "<dlg><text>leaf</text></dlg>");

    CUxDialogFile included;
    EXPECT_FALSE(LoadXml(included, "<dlgfile src=\"900\"/>"));
    EXPECT_EQ(included.GetChildCount(), 0u) << "nothing of the layout is kept";
    EXPECT_TRUE(diagnostics_.Has(L"more than 20000 elements"));

    // The same files two levels down in an ordinary layout: the whole layout goes.
    CUxDialog dialog;
    EXPECT_FALSE(LoadXml(dialog, "<dlg><text>kept?</text><dlg><dlgfile src=\"900\"/></dlg></dlg>"));
    EXPECT_EQ(dialog.GetChildCount(), 0u);

    // A fan-out within the budget loads: 2^10 leaves and the files around them.
    CUxDialogFile small;
    EXPECT_TRUE(LoadXml(small, "<dlgfile src=\"920\"/>"));
    EXPECT_EQ(small.GetChildCount(), 1u);
}

// A file included many times is read and parsed once per load; the bytes of the distinct files
// parsed are bounded, so a folder of large files fanned out is refused instead of parsing for
// minutes.
TEST_F(LayoutBounds, IncludedFilesAreParsedOncePerLoadWithinAByteBudget) {
    // One file of 256 KB (a long comment), included by 4,000 siblings.
    const std::string large = "<dlg><!--" + std::string(256 * 1024, 'x') + "--><text>in</text></dlg>";
    File(710, large);
    std::string siblings;
    for (int i = 0; i < 4000; ++i) siblings += "<dlgfile src=\"710\"/>";
    File(711, "<dlg>" + siblings + "</dlg>");
    {
        UxLayoutLoadScope scope;
        CUxDialogFile fanned;
        EXPECT_TRUE(LoadXml(fanned, "<dlgfile src=\"711\"/>"));
        EXPECT_FALSE(scope.Load().Refused()) << base::WideToUtf8(scope.Load().Reason());
        EXPECT_EQ(large.size() + siblings.size() + 11 + 2, scope.Load().IncludedBytes())
            << "each file counted once (with its terminating zero)";
        ASSERT_EQ(fanned.GetChildCount(), 1u);
        EXPECT_EQ(static_cast<CUxPanel*>(fanned.GetChild(0))->GetChildCount(), 4000u);
    }

    // Distinct large files past the budget: refused as a whole, with the reason.
    const size_t each = UxLayoutLoad::kMaxIncludedBytes / 4;
    const std::string big = "<dlg><!--" + std::string(each, 'y') + "--></dlg>";
    std::string distinct;
    for (unsigned id = 720; id < 726; ++id) {
        File(id, big);
        distinct += "<dlgfile src=\"" + std::to_string(id) + "\"/>";
    }
    File(719, "<dlg>" + distinct + "</dlg>");
    CUxDialogFile tooMuch;
    EXPECT_FALSE(LoadXml(tooMuch, "<dlgfile src=\"719\"/>"));
    EXPECT_EQ(tooMuch.GetChildCount(), 0u) << "nothing of the layout is kept";
    EXPECT_TRUE(diagnostics_.Has(L"included files of more than"));

    // A missing file included many times leaves each including element empty, as before.
    CUxDialog missing;
    EXPECT_TRUE(LoadXml(missing, "<dlg><dlgfile src=\"799\"/><dlgfile src=\"799\"/></dlg>"));
    EXPECT_EQ(missing.GetChildCount(), 2u);
}

TEST_F(LayoutBounds, TreesNestedTooDeeplyAreRefused) {
    // Within what the XML scanner allows in one file, but deeper than the element tree may be.
    CUxDialog deep;
    EXPECT_FALSE(LoadXml(deep, Nested("dlg", UxLayoutLoad::kMaxDepth + 10).c_str()));
    EXPECT_EQ(deep.GetChildCount(), 0u);
    EXPECT_TRUE(diagnostics_.Has(L"nested deeper than"));

    CUxDialog fits;
    EXPECT_TRUE(LoadXml(fits, Nested("dlg", UxLayoutLoad::kMaxDepth).c_str()));
    EXPECT_EQ(fits.GetChildCount(), 1u);

    // Each file shallow, the chain of them deep: the depth counts across included files.
    for (unsigned id = 800; id < 860; ++id) File(id, "<dlg><dlgfile src=\"" + std::to_string(id + 1) + "\"/></dlg>");
    File(860, "<dlg/>");
    CUxDialogFile chain;
    EXPECT_FALSE(LoadXml(chain, "<dlgfile src=\"800\"/>"));
    EXPECT_EQ(chain.GetChildCount(), 0u);

    // A container filled at run time counts from where it stands in its tree.
    CUxDialog outer;
    ASSERT_TRUE(LoadXml(outer, Nested("dlg", UxLayoutLoad::kMaxDepth - 2, "<dlg id=\"5\"/>").c_str()));
    auto* inner = static_cast<CUxPanel*>(outer.FindChildById(5));
    ASSERT_NE(inner, nullptr);
    TiXmlDocument replacement;
    replacement.Parse(Nested("dlg", 5).c_str(), nullptr, TIXML_ENCODING_UTF8);
    EXPECT_FALSE(inner->LoadChildren(replacement.RootElement()));
    EXPECT_EQ(inner->GetChildCount(), 0u);
}

TEST_F(LayoutBounds, StringMarkersMayNotMultiplyALongText) {
    UxString::LoadFromXml("<string><s id=\"7\">" + std::string(10000, 'x') + "</s></string>");
    std::string markers;
    for (int i = 0; i < 20; ++i) markers += "%str7%";  // 200,000 characters

    CUxWindow text;
    EXPECT_TRUE(LoadXml(text, ("<text>" + markers + "</text>").c_str()));
    EXPECT_TRUE(text.GetInnerText().empty());
    EXPECT_TRUE(diagnostics_.Has(L"string markers"));

    CUxDialog dialog;
    EXPECT_FALSE(LoadXml(dialog, ("<dlg><text>a</text><text>" + markers + "</text></dlg>").c_str()));
    EXPECT_EQ(dialog.GetChildCount(), 0u);

    CUxWindow fits;
    EXPECT_TRUE(LoadXml(fits, "<text>%str7% and %str7%</text>"));
    EXPECT_EQ(fits.GetInnerText().size(), 20005u);
}

TEST_F(LayoutBounds, MarkersMayNotAddMoreTextToALayoutThanItsBudget) {
    // Each text within its own bound, but thousands of elements naming one long text would take
    // gigabytes: what markers add counts against the layout as a whole.
    ASSERT_TRUE(
        UxString::LoadFromXml("<string><s id=\"7\">" + std::string(kMaxSubstitutedTextLength, 'x') + "</s></string>"));
    const auto texts = [](int count) {
        std::string xml = "<dlg>";
        for (int i = 0; i < count; ++i) xml += "<text>%str7%</text>";
        return xml + "</dlg>";
    };
    CUxDialog many;
    EXPECT_FALSE(LoadXml(many, texts(100).c_str())) << "6.5 million characters";
    EXPECT_EQ(many.GetChildCount(), 0u);
    EXPECT_TRUE(diagnostics_.Has(L"string markers that add more than"));

    CUxDialog fits;
    EXPECT_TRUE(LoadXml(fits, texts(64).c_str()));
    ASSERT_EQ(fits.GetChildCount(), 64u);
}

TEST_F(LayoutBounds, EveryLayoutOfTheProgramLoadsWithTheLongestTextsATableMayHold) {
    // A skin folder's string table serves the program's own layouts too, which are the fallback for
    // a refused skin layout: a table text too long for its marker would leave a window without any
    // layout. Such a table is refused as a whole (the built-in one is used).
    UxResLoader::SetSkinFolder(L"");
    const unsigned layers[] = {103, 105, 202, 203};
    const unsigned rows[] = {200, 201, 204};
    std::map<unsigned, std::string> texts;
    std::set<int> ids;
    for (unsigned id : {103u, 105u, 202u, 203u, 200u, 201u, 204u}) {
        std::vector<char> data;
        ASSERT_TRUE(UxResLoader::LoadData(id, L"xml", data)) << id;
        const std::string text(data.data(), data.size() - 1);
        for (std::size_t at = text.find("%str"); at != std::string::npos; at = text.find("%str", at + 4)) {
            ids.insert(std::atoi(text.c_str() + at + 4));
        }
        texts[id] = text;
    }
    ASSERT_GT(ids.size(), 20u);
    std::string table = "<string>";
    for (int id : ids)
        table += "<s id=\"" + std::to_string(id) + "\">" + std::string(kMaxSubstitutedTextLength, 'x') + "</s>";
    ASSERT_TRUE(UxString::LoadFromXml(table + "</string>"));

    for (unsigned id : layers) {
        CUxDialogView view;
        EXPECT_TRUE(view.LoadLayer(texts[id])) << id;
    }
    for (unsigned id : rows) {
        CUxListBox list;
        EXPECT_TRUE(list.LoadTemplate(texts[id])) << id;
    }
    EXPECT_FALSE(diagnostics_.Has(L"Layout refused"));

    // One character more: the whole table is refused and the one loaded before stays.
    EXPECT_FALSE(UxString::LoadFromXml("<string><s id=\"7\">" + std::string(kMaxSubstitutedTextLength + 1, 'y') +
                                       "</s><s id=\"530\">new</s></string>"));
    ASSERT_NE(UxString::Get(530), nullptr);
    EXPECT_EQ(std::wstring(UxString::Get(530)).size(), kMaxSubstitutedTextLength);
    EXPECT_TRUE(diagnostics_.Has(L"String table refused: text 7 is longer than 65536 characters"));
    // The same for a text whose id reads as 0 ("x" is no number).
    EXPECT_FALSE(UxString::LoadFromXml("<string><s id=\"x\">" + std::string(kMaxSubstitutedTextLength + 1, 'y') +
                                       "</s><s id=\"530\">new</s></string>"));
    ASSERT_NE(UxString::Get(530), nullptr);
    EXPECT_EQ(std::wstring(UxString::Get(530)).size(), kMaxSubstitutedTextLength);
}

TEST_F(LayoutBounds, WindowAndRowSizesOutsideTheBoundsRefuseTheLayout) {
    // A window of no size, or one Windows cuts down to 32767 pixels; rows of gigabytes whose
    // offsets leave the range of int after a few of them. Numbers wrap as the decimal rule reads
    // them: "99999999999" is 1215752191, "2147483648" is -2147483648.
    const struct {
        const char* width;
        const char* height;
        bool loads;
    } windows[] = {
        {"800", "570", true}, {"0", "0", true},        {"16384", "16384", true},     {"-800", "570", false},
        {"800", "-1", false}, {"16385", "570", false}, {"800", "2147483648", false}, {"99999999999", "570", false},
    };
    for (const auto& c : windows) {
        CUxDialogView view;
        const std::string xml = std::string("<layer title=\"t\" width=\"") + c.width + "\" height=\"" + c.height +
                                "\"><body><text pos=\"0,0,10,10\">x</text></body></layer>";
        EXPECT_EQ(view.LoadLayer(xml), c.loads) << c.width << " x " << c.height;
        if (!c.loads) {
            EXPECT_EQ(view.GetLayerWidth(), 0) << "a refused size is never kept: " << c.width;
        }
    }
    EXPECT_TRUE(diagnostics_.Has(L"Layout refused: a window of -800 x 570 pixels"));
    EXPECT_TRUE(diagnostics_.Has(L"Layout refused: a window of 1215752191 x 570 pixels"));

    const struct {
        const char* height;
        bool loads;
    } rows[] = {{"32", true}, {"4096", true}, {"4097", false}, {"2147483647", false}, {"-5", true}};
    for (const auto& c : rows) {
        CUxListBox list;
        EXPECT_EQ(
            list.LoadTemplate(std::string("<listitem height=\"") + c.height + "\"><dlg pos=\"0,0,-0,-0\"/></listitem>"),
            c.loads)
            << c.height;
        EXPECT_EQ(list.IsTemplateLoaded(), c.loads) << c.height;
    }
    EXPECT_TRUE(diagnostics_.Has(L"Layout refused: rows of 4097 pixels"));

    // The program's own windows and rows in the skin folder with such sizes: the built-in ones.
    File(103, "<layer title=\"skin\" width=\"-1\" height=\"570\"/>");
    File(200, "<listitem height=\"999999\"><dlg/></listitem>");
    CUxDialogView view;
    EXPECT_TRUE(UxResLoader::UseXml(103, [&view](std::string_view text) { return view.LoadLayer(text); }));
    EXPECT_EQ(view.GetLayerWidth(), 800);
    CUxListBox list;
    EXPECT_TRUE(list.LoadTemplateResource(200));
    EXPECT_TRUE(diagnostics_.Has(L"Skin file 200.xml could not be used"));
}

TEST_F(LayoutBounds, ARefusedSkinFolderLayoutGivesWayToTheBuiltInOne) {
    File(700, "<dlg>" + std::string("<dlgfile src=\"701\"/>") + "<dlgfile src=\"701\"/></dlg>");
    std::string fan;
    for (int i = 0; i < 200; ++i) fan += "<text>x</text>";
    File(701, "<dlg>" + fan + "<dlgfile src=\"702\"/><dlgfile src=\"702\"/></dlg>");
    File(702, "<dlg>" + fan + fan + fan + fan + fan + fan + fan + fan + "</dlg>");
    // The message box layout from the skin folder, with a body that makes too many elements.
    File(105,
         "<layer><header height=\"31\"><text id=\"60004\">skin</text></header>"
         "<body><dlgfile src=\"700\"/><dlgfile src=\"700\"/><dlgfile src=\"700\"/>"
         "<dlgfile src=\"700\"/><dlgfile src=\"700\"/><dlgfile src=\"700\"/></body></layer>");

    dialog_test::RecordingDialog dialog(105);
    ASSERT_TRUE(dialog.LoadLayerResource(105));
    EXPECT_NE(dialog.FindElement(60016), nullptr) << "the built-in message box layout";
    EXPECT_NE(dialog.FindElement(60008), nullptr);
    EXPECT_TRUE(diagnostics_.Has(L"Layout refused"));
    EXPECT_TRUE(diagnostics_.Has(L"105.xml could not be used"));

    // The view itself answers false for the refused text and keeps nothing.
    CUxDialogView view;
    std::vector<char> data;
    ASSERT_TRUE(UxResLoader::LoadData(105, L"xml", data));
    EXPECT_FALSE(view.LoadLayer(std::string_view(data.data(), data.size() - 1)));
    EXPECT_EQ(view.GetBody().GetChildCount(), 0u);
    EXPECT_EQ(view.GetHeader().GetChildCount(), 0u);
}

TEST(LayoutTags, TheChildFactoryMakesAnElementForEveryLayoutTag) {
    for (std::string_view tag : kUxLayoutTags) {
        const std::unique_ptr<CUxWindow> child = CUxPanel::CreateChild(tag);
        ASSERT_NE(child, nullptr) << tag;
        EXPECT_TRUE(child->IsClass(tag)) << tag;
    }
    EXPECT_EQ(CUxPanel::CreateChild("div"), nullptr);
    EXPECT_EQ(CUxPanel::CreateChild("tab"), nullptr) << "pages come only from a tab control";
    EXPECT_FALSE(IsUxLayoutTag("Text"));
}

}  // namespace
