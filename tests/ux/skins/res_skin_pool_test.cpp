// The skin table (kinds by tag, skipped tags, replaced names, failed loads) and the start-up
// loading of all tables, with and without a skin folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "uxframework/skins/bootstrap.h"
#include "uxframework/resources/font_pool.h"
#include "uxframework/resources/res_loader.h"
#include "uxframework/skins/skin.h"
#include "uxframework/skins/skin_pool.h"
#include "uxframework/resources/string_table.h"
#include "uxframework/resources/style.h"

namespace {

// Puts the program's own tables back after each test.
class SkinTablesTest : public ::testing::Test {
protected:
    // The skin folder is cleared first, so that the loads below read the program's own tables and
    // not files that a test put in its folder.
    void TearDown() override {
        UxResLoader::SetSkinFolder(L"");
        // A load that finds no data leaves the pool as it was, so the fallback parses an empty
        // root to drop the test's skins; without it they would still be there for the next test.
        // The style pool gets the same treatment.
        if (!UxSkinPool::Load(100)) UxSkinPool::LoadFromXml("<skins/>");
        if (!UxStylePool::Load(101)) UxStylePool::LoadFromXml("<style/>");
        // Cleared explicitly, so that the reload does not depend on whether Load drops the strings
        // already held.
        UxString::Clear();
        UxString::Load(102);
    }
};

std::string KindOf(const char* name) {
    const CUxSkinBase* skin = UxSkinPool::Get(name);
    return skin ? skin->GetClassName() : "<none>";
}

TEST_F(SkinTablesTest, SkinsAreMadeByTagAndKeptByName) {
    ASSERT_TRUE(
        UxSkinPool::LoadFromXml("<skins>"
                                "<button name=a bg=FF0000/>"  // unquoted values parse
                                "<gradation name=\"b\" from=\"000000\" to=\"FFFFFF\" direction=\"vert\"/>"
                                "<imglst name=\"c\" subwidth=\"21\"/>"
                                "<png name=\"d\"/>"
                                "<imgframe name=\"e\" left=\"1\" top=\"1\"/>"
                                "<imghorzex name=\"f\" left=\"3\"/>"
                                "<circle name=\"g\"/>"                                   // no such kind: skipped
                                "<button/>"                                              // no name: skipped
                                "<Button name=\"h\"/>"                                   // tags are case-sensitive
                                "<gradation name=\"a\" from=\"FF0000\" to=\"00FF00\"/>"  // replaces the earlier "a"
                                "</skins>"));
    // The second "a" stands after the unknown tag, the nameless button and the wrongly cased one,
    // so this also shows that a skipped element does not end the load.
    EXPECT_EQ(KindOf("a"), "gradation");
    EXPECT_EQ(KindOf("b"), "gradation");
    EXPECT_EQ(KindOf("c"), "imglst");
    EXPECT_EQ(KindOf("d"), "png");
    EXPECT_EQ(KindOf("e"), "imgframe");
    EXPECT_EQ(KindOf("f"), "imghorzex");
    EXPECT_EQ(KindOf("g"), "<none>");
    EXPECT_EQ(KindOf("h"), "<none>");
    EXPECT_EQ(KindOf("A"), "<none>") << "names are case-sensitive";
}

TEST_F(SkinTablesTest, PictureIdsAreThoseOfTheNamedPngSkins) {
    ASSERT_TRUE(UxSkinPool::LoadFromXml("<skins>"
                                        "<png name=\"a\" src=\"301\" subwidth=\"43\"/>"
                                        "<png name=\"b\" src=\"340\"/>"
                                        "<png name=\"nosource\"/>"
                                        "<imglst name=\"c\" src=\"101\" subwidth=\"21\"/>"
                                        "</skins>"));
    // In the order named; other kinds, unknown names and skins without a picture are left out.
    EXPECT_EQ(UxSkinPool::PictureIds({"b", "c", "missing", "nosource", "a"}), (std::vector<unsigned>{340, 301}));
    EXPECT_TRUE(UxSkinPool::PictureIds({}).empty());
}

// Three outcomes are kept apart: data that is not found returns false and changes nothing, data
// that does not parse returns false and empties the pool, and a foreign root returns true and
// empties it too. The result alone therefore does not tell whether the old skins are still there.
TEST_F(SkinTablesTest, FailedLoadsEmptyThePoolOrLeaveItAlone) {
    ASSERT_TRUE(UxSkinPool::LoadFromXml("<skins><button name=\"kept\"/></skins>"));
    EXPECT_FALSE(UxSkinPool::Load(9999)) << "missing data";
    EXPECT_EQ(KindOf("kept"), "button") << "missing data leaves the pool as it was";

    EXPECT_FALSE(UxSkinPool::LoadFromXml("<skins><button name=\"x\"></skins>"));
    EXPECT_EQ(KindOf("kept"), "<none>") << "data that does not parse still empties the pool";

    // Filled again because the failed parse has just emptied the pool, and the next check needs an
    // entry that can disappear.
    ASSERT_TRUE(UxSkinPool::LoadFromXml("<skins><button name=\"kept\"/></skins>"));
    EXPECT_TRUE(UxSkinPool::LoadFromXml("<style><button name=\"y\"/></style>")) << "another root is not an error";
    EXPECT_EQ(KindOf("kept"), "<none>");
    EXPECT_EQ(KindOf("y"), "<none>");
}

TEST_F(SkinTablesTest, BootstrapLoadsEveryTableAndPrefersTheSkinFolder) {
    TempFolder folder;
    TempFolder::WriteBytes(folder.File(L"102.xml"), "<string><s id=\"7\">From the folder</s></string>");
    TempFolder::WriteBytes(folder.File(L"101.xml"), "");  // empty: the resource is used
    TempFolder::WriteBytes(folder.File(L"100.xml"), "<skins><button name=\"folderskin\"/></skins>");

    // Dropped first, so that string 7 can only have come from the bootstrap call that follows.
    UxString::Clear();
    UxBootstrap(folder.Path());
    EXPECT_EQ(UxResLoader::GetSkinFolder(), folder.Path());
    ASSERT_NE(UxString::Get(7), nullptr);
    EXPECT_EQ(std::wstring(UxString::Get(7)), L"From the folder");
    EXPECT_EQ(KindOf("folderskin"), "button");
    EXPECT_TRUE(UxStylePool::Has("")) << "styles came from the resource";
    const LOGFONTW font = UxFontPool::GetTemplate();
    EXPECT_EQ(std::wstring(font.lfFaceName), L"Tahoma");
    // A negative lfHeight asks GDI for a character height, here 12 units, where a positive one
    // would mean the cell height.
    EXPECT_EQ(font.lfHeight, -12);

    // A folder that does not exist is not used.
    UxResLoader::SetSkinFolder(L"");
    UxString::Clear();
    UxBootstrap(folder.Path() + L"\\missing");
    EXPECT_EQ(UxResLoader::GetSkinFolder(), L"");
    ASSERT_NE(UxString::Get(7), nullptr);
    EXPECT_EQ(std::wstring(UxString::Get(7)), L"Quillon Memory Optimizer");
    // The second bootstrap replaced the skin table as well as the strings.
    EXPECT_EQ(KindOf("folderskin"), "<none>");
}

}  // namespace
