// XML from outside counted before TinyXML parses it: the nesting scanner reads markup as TinyXML
// does (what hides a "<" and what does not), a text nested too deeply is never parsed, and a
// skin-folder file nested that deeply gives way to the built-in resource instead of overflowing the
// stack.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "uxframework/resources/res_loader.h"
#include "uxframework/resources/string_table.h"
#include "uxframework/resources/style.h"
#include "uxframework/resources/xml_document.h"
#include "uxframework/resources/xml_nesting.h"
#include "uxframework/skins/skin_pool.h"
#include "ux/ux_test_support.h"

namespace {

std::string Nested(const std::string& tag, int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "<" + tag + ">";
    for (int i = 0; i < levels; ++i) text += "</" + tag + ">";
    return text;
}

TEST(XmlNesting, CountsElementsAsTinyXmlReadsThem) {
    const struct {
        const char* text;
        int depth;
    } cases[] = {
        {"<a/>", 1},
        {"<r><b>text</b><c><d/></c></r>", 3},
        {"<a><!-- <b><c> --></a>", 1},               // a comment
        {"<a><![CDATA[<b><c>]]></a>", 1},            // CDATA
        {"<a x='<b>' y=\"<c>\"><d/></a>", 2},        // quoted attribute values
        {"<?xml version='<a><b>'?><r/>", 1},         // a quoted value in the declaration
        {"<r><?xml version=\"</r>\"?><s/></r>", 2},  // ... which can also hide an end tag
        {"<r>&#x<b><c>x1;</r>", 1},                  // a numeric entity runs to the next ";"
        {"<r>&#<b><c>#5;</r>", 1},
        {"<r>\xE0<b><c/></r>", 2},                      // a three-byte lead swallows "<b"
        {"<\xEF\xBB\xBF a><b/></a>", 2},                // a byte-order mark before the name
        {"< a><b/></a>", 1},                            // "< a" is not an element
        {"<!DOCTYPE x [<!ELEMENT a>]><r><s/></r>", 0},  // the document ends at "]"
        {"<a><b/></a>junk<c><d/></c>", 2},              // text after the root ends the document
        {"<a><b>", 2},                                  // cut short: what was read still counts
        {"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XmlNestingDepth(c.text), c.depth) << c.text;
    }
    EXPECT_EQ(XmlNestingDepth(std::string("<a>\0<b><c/></b></a>", 19)), 1) << "a zero byte ends the text";
    EXPECT_EQ(XmlNestingDepth(Nested("a", kMaxXmlNesting)), kMaxXmlNesting);
    EXPECT_EQ(XmlNestingDepth(Nested("a", 100000)), kMaxXmlNesting + 1) << "counting stops past the limit";
    EXPECT_EQ(XmlNestingDepth(Nested("a", 10), 4), 5);
}

TEST(XmlNesting, TooDeepTextIsNeverGivenToTinyXml) {
    TiXmlDocument document;
    EXPECT_EQ(ParseXmlDocument(document, Nested("dlg", 100000)), UxXmlResult::kTooDeep);
    EXPECT_EQ(document.FirstChild(), nullptr);
    EXPECT_EQ(ParseXmlDocument(document, Nested("dlg", kMaxXmlNesting)), UxXmlResult::kParsed);
    TiXmlDocument broken;
    EXPECT_EQ(ParseXmlDocument(broken, "<a><b></a>"), UxXmlResult::kNotParsed);
    // A three-byte lead at the very end: TinyXML steps past the terminating zero, into the padding.
    TiXmlDocument cut;
    EXPECT_EQ(ParseXmlDocument(cut, "<a x='\xE0"), UxXmlResult::kNotParsed);
}

std::string Attributes(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=\"1\"";
    return text;
}

std::string Repeated(const std::string& part, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += part;
    return text;
}

TEST(XmlShape, CountsTheNodesAndAttributesTinyXmlWouldMake) {
    const struct {
        std::string text;
        UxXmlShape shape;
        std::size_t objects;  // when within the bounds
        std::size_t widest;
    } cases[] = {
        {"<a/>", UxXmlShape::kWithin, 1, 0},
        {"<?xml version='1.0'?><r x='1' y='2'>text<!-- c --><![CDATA[d]]><b/></r>", UxXmlShape::kWithin, 8, 2},
        {"<r>" + Repeated("<a/>", static_cast<int>(kMaxXmlObjects) - 1) + "</r>", UxXmlShape::kWithin, kMaxXmlObjects,
         0},
        {"<r>" + Repeated("<a/>", static_cast<int>(kMaxXmlObjects)) + "</r>", UxXmlShape::kTooManyObjects, 0, 0},
        // Texts and comments are objects too, and so are attributes.
        {"<r>" + Repeated("<!---->", static_cast<int>(kMaxXmlObjects)) + "</r>", UxXmlShape::kTooManyObjects, 0, 0},
        {"<r>" + Repeated("<a" + Attributes(40) + "/>", static_cast<int>(kMaxXmlObjects / 40)) + "</r>",
         UxXmlShape::kTooManyObjects, 0, 0},
        {"<a" + Attributes(static_cast<int>(kMaxXmlAttributes)) + "/>", UxXmlShape::kWithin, kMaxXmlAttributes + 1,
         kMaxXmlAttributes},
        {"<a" + Attributes(static_cast<int>(kMaxXmlAttributes) + 1) + "/>", UxXmlShape::kTooManyAttributes, 0, 0},
        {"<r>" + Nested("a", kMaxXmlNesting) + "</r>", UxXmlShape::kTooDeep, 0, 0},
    };
    for (const auto& c : cases) {
        UxXmlCounts counts;
        EXPECT_EQ(CheckXmlShape(c.text, &counts), c.shape) << c.text.substr(0, 80);
        if (c.shape != UxXmlShape::kWithin) {
            TiXmlDocument document;
            EXPECT_NE(ParseXmlDocument(document, c.text), UxXmlResult::kParsed);
            EXPECT_EQ(document.FirstChild(), nullptr) << "never given to TinyXML";
            continue;
        }
        EXPECT_EQ(counts.objects, c.objects) << c.text.substr(0, 80);
        EXPECT_EQ(counts.widestElement, c.widest) << c.text.substr(0, 80);
    }
    TiXmlDocument wide;
    EXPECT_EQ(ParseXmlDocument(wide, "<a" + Attributes(1000) + "/>"), UxXmlResult::kTooLarge);
    EXPECT_EQ(DescribeXmlShape(UxXmlShape::kTooManyAttributes), L"an element with more than 64 attributes");
}

// The tables and layouts come from the skin folder first; these files are nested far too deep.
class DeepSkinFiles : public ::testing::Test {
protected:
    void SetUp() override {
        UxResLoader::SetModule(nullptr);
        UxResLoader::SetSkinFolder(folder_.Path());
    }
    void TearDown() override {
        UxResLoader::SetSkinFolder(L"");
        UxStylePool::Load(101);
        UxSkinPool::Load(100);
        UxString::Clear();
        UxString::Load(102);
    }
    TempFolder folder_;
    ux_test::DiagnosticLines diagnostics_;
};

TEST_F(DeepSkinFiles, GiveWayToTheBuiltInResources) {
    // Some tens of KB that would take TinyXML tens of thousands of calls deep.
    ASSERT_TRUE(TempFolder::WriteBytes(folder_.File(L"101.xml"), "<style>" + Nested("class", 30000) + "</style>"));
    ASSERT_TRUE(TempFolder::WriteBytes(folder_.File(L"100.xml"), "<skins>" + Nested("png", 30000) + "</skins>"));
    ASSERT_TRUE(TempFolder::WriteBytes(folder_.File(L"102.xml"), "<string>" + Nested("s", 30000) + "</string>"));
    ASSERT_TRUE(TempFolder::WriteBytes(folder_.File(L"105.xml"), "<layer>" + Nested("dlg", 30000) + "</layer>"));

    EXPECT_TRUE(UxStylePool::Load(101));
    EXPECT_TRUE(UxStylePool::Has("normalbtn")) << "the built-in styles";
    EXPECT_TRUE(UxSkinPool::Load(100));
    EXPECT_NE(UxSkinPool::Get("closebtn"), nullptr) << "the built-in skins";
    UxString::Clear();
    EXPECT_TRUE(UxString::Load(102));
    ASSERT_NE(UxString::Get(7), nullptr) << "the built-in strings";

    std::vector<char> layout;
    ASSERT_TRUE(UxResLoader::LoadData(105, L"xml", layout));
    EXPECT_NE(std::string(layout.data()).find("msgboxhead"), std::string::npos) << "the built-in layout";

    EXPECT_TRUE(diagnostics_.Has(L"101.xml refused"));
    EXPECT_TRUE(diagnostics_.Has(L"105.xml refused"));
}

TEST_F(DeepSkinFiles, FilesThatWouldTakeTinyXmlHoursOrGigabytesGiveWayToo) {
    // One element with a hundred thousand attributes: about a megabyte, which TinyXML (comparing
    // each attribute with every one before it) would read for minutes at start-up.
    ASSERT_TRUE(
        TempFolder::WriteBytes(folder_.File(L"101.xml"), "<style><class name='x'" + Attributes(100000) + "/></style>"));
    // Some megabytes of small elements, which TinyXML would turn into a tree many times larger.
    ASSERT_TRUE(TempFolder::WriteBytes(folder_.File(L"102.xml"),
                                       "<string>" + Repeated("<s id='1'>x</s>", 400000) + "</string>"));

    EXPECT_TRUE(UxStylePool::Load(101));
    EXPECT_TRUE(UxStylePool::Has("normalbtn")) << "the built-in styles";
    EXPECT_FALSE(UxStylePool::Has("x"));
    UxString::Clear();
    EXPECT_TRUE(UxString::Load(102));
    ASSERT_NE(UxString::Get(7), nullptr) << "the built-in strings";

    EXPECT_TRUE(diagnostics_.Has(L"101.xml refused: an element with more than 64 attributes"));
    EXPECT_TRUE(diagnostics_.Has(L"102.xml refused: more than 100000 elements, texts and attributes"));
}

TEST_F(DeepSkinFiles, FilesLargerThanTheBoundAreNeverReadAndNamedInTheLog) {
    const long long tooLarge = static_cast<long long>(UxResLoader::kMaxFileSize) + 1;
    ASSERT_TRUE(TempFolder::WriteSparse(folder_.File(L"101.xml"), tooLarge));
    ASSERT_TRUE(TempFolder::WriteSparse(folder_.File(L"309.png"), tooLarge));

    EXPECT_TRUE(UxStylePool::Load(101));
    EXPECT_TRUE(UxStylePool::Has("normalbtn")) << "the built-in styles";
    std::vector<char> picture;
    bool fromSkinFolder = true;
    ASSERT_TRUE(UxResLoader::LoadData(309, L"png", picture, &fromSkinFolder));
    EXPECT_FALSE(fromSkinFolder);
    EXPECT_LT(picture.size(), 100000u) << "the built-in picture";

    EXPECT_TRUE(diagnostics_.Has(L"Skin file 101.xml refused: larger than 64 MB"));
    EXPECT_TRUE(diagnostics_.Has(L"Skin file 309.png refused: larger than 64 MB"));
}

TEST_F(DeepSkinFiles, AFileThatCannotBeUsedGivesWayToo) {
    // Not nested too deeply, but not a style table either: the built-in one is used.
    ASSERT_TRUE(TempFolder::WriteBytes(folder_.File(L"101.xml"), "<style><class name='x'"));
    EXPECT_TRUE(UxStylePool::Load(101));
    EXPECT_TRUE(UxStylePool::Has("normalbtn"));
    EXPECT_TRUE(diagnostics_.Has(L"101.xml could not be used"));
}

}  // namespace
