// The skin XML loaders over TinyXML: a string table, a style table, a skin table and a layout whose
// "dlgfile" elements include further files, all from the fuzz input (documents separated by zero
// bytes: layout, strings, styles, skins, then the included files by id from 1). It runs what the
// program's loaders run on skin-folder files: the guarded parse (nesting counted before TinyXML),
// the table readers, the style vocabulary, the skin words, and a walk of the layout that makes no
// elements (those need GDI) but runs the containers' own walk (uxframework/resources/layout_walk.h)
// under the same UxLayoutLoad: element budget, depth, include cycles and the included-byte budget,
// "%strN%" substitution with its bound, the string table's acceptance, positions.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_text.h"
#include "tinyxml.h"
#include "uxframework/containers/layout_tags.h"
#include "uxframework/elements/position_grammar.h"
#include "uxframework/resources/layout_load.h"
#include "uxframework/resources/layout_walk.h"
#include "uxframework/resources/parse.h"
#include "uxframework/resources/string_markers.h"
#include "uxframework/resources/style_attributes.h"
#include "uxframework/resources/table_documents.h"
#include "uxframework/resources/text_mode.h"
#include "uxframework/resources/xml_document.h"
#include "uxframework/skins/skin_values.h"

namespace {

struct Files {
    std::vector<std::string_view> included;  // id 1 is included[0]
    std::unordered_map<int, std::wstring> strings;

    // As UxResLoader::LoadData: the file's bytes followed by one zero byte.
    bool Read(unsigned id, std::vector<char>& bytes) const {
        if (id < 1 || id > included.size()) return false;
        const std::string_view text = included[id - 1];
        bytes.assign(text.begin(), text.end());
        bytes.push_back('\0');
        return true;
    }
};

// The walk of CUxWindow::Load and the containers' Load over one element, through the same
// functions (layout_walk.h); it makes no elements (those need GDI) and reads the attributes with the
// parsers the elements use.
class LayoutWalk {
public:
    LayoutWalk(Files& files, UxLayoutLoad& load) : files_(files), load_(load) {}

    void Element(const TiXmlElement& element) {
        // CUxWindow::Load.
        std::wstring own = fuzz_text::Widen(AttrText(element.GetText()));
        const std::size_t ownLength = own.size();
        const std::wstring text = UxLayoutElementText(load_, std::move(own), [this](int id) -> const wchar_t* {
            const auto found = files_.strings.find(id);
            return found == files_.strings.end() ? nullptr : found->second.c_str();
        });
        // Markers never make a text longer than the bound.
        if (text.size() > kMaxSubstitutedTextLength && text.size() > ownLength) __builtin_trap();
        UxPosition position;
        for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
            const std::string_view name = AttrText(a->Name());
            const std::string_view value = AttrText(a->Value());
            if (name == "pos") {
                ParsePosition(value, position);
            } else if (name == "crbg" || name == "crtext") {
                ParseColor(value);
            } else if (name == "font" || name == "defaultfont") {
                ParseHex(value);
            } else {
                ParseDecimal(value);
            }
        }
        for (const UxPosItem& item : position.items) {
            if (ResolvePosItem(item, 0, 800) > kMaxUxCoordinate) __builtin_trap();
        }
        const std::string_view tag = AttrText(element.Value());
        if (tag == "dlg" || tag == "tab") {
            Children(element.FirstChildElement());  // CUxPanel::Load
        } else if (tag == "tabctrl") {
            // CUxTabCtrl::Load.
            UxWalkLayoutChildren(
                load_, element.FirstChildElement(), [](std::string_view t) { return t == "tab"; },
                [this](const TiXmlElement& page) { Element(page); });
        } else if (tag == "dlgfile") {
            // CUxDialogFile::Load.
            const std::string_view source = AttrText(element.Attribute("src"));
            if (source.empty()) return;
            const unsigned id = static_cast<unsigned>(ParseDecimal(source));
            UxLoadIncludedFile(
                load_, id, [this, id](std::vector<char>& bytes) { return files_.Read(id, bytes); },
                [this](const TiXmlElement& root) { Children(&root); });
        }
    }

    // CUxPanel::LoadChildren.
    void Children(const TiXmlElement* first) {
        UxWalkLayoutChildren(load_, first, IsUxLayoutTag, [this](const TiXmlElement& element) {
            if (load_.Depth() > UxLayoutLoad::kMaxDepth) __builtin_trap();
            Element(element);
        });
    }

private:
    Files& files_;
    UxLayoutLoad& load_;
};

// UxString::LoadFromXml: a table is taken whole or not at all.
void Strings(std::string_view xml, Files& files) {
    UxStringTexts read;
    int tooLongId = 0;
    const UxStringTableRead result = UxReadStringTable(
        xml, [](std::string_view utf8) { return fuzz_text::Widen(utf8); }, read, tooLongId);
    if (result != UxStringTableRead::kRead) {
        if (!read.Empty()) __builtin_trap();
        return;
    }
    for (const auto* forms : {&read.general, &read.one}) {
        for (const auto& entry : *forms) {
            if (entry.second.size() > kMaxSubstitutedTextLength) __builtin_trap();
        }
    }
    files.strings = std::move(read.general);
}

void Styles(std::string_view xml) {
    TiXmlDocument document;
    if (!ParseXml(document, xml)) return;
    ReadStyleClasses(document.RootElement(), [](const char*, const TiXmlElement& element) {
        for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
            const std::optional<UxStyleAttribute> read = ReadStyleAttribute(AttrText(a->Name()), AttrText(a->Value()));
            if (read && read->field == UxStyleField::kTextMode && UxSafeTextMode(read->number) != read->number)
                __builtin_trap();
        }
    });
}

void Skins(std::string_view xml) {
    TiXmlDocument document;
    if (!ParseXml(document, xml)) return;
    ReadSkinEntries(document.RootElement(), [](const char*, const TiXmlElement& element) {
        if (!skin_values::IsSkinKind(AttrText(element.Value()))) return;
        for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
            const std::string_view name = AttrText(a->Name());
            const std::string_view value = AttrText(a->Value());
            if (name == "mode") {
                skin_values::ImageListModeFromName(value);
            } else if (name == "part") {
                skin_values::FramePartsFromName(value);
            } else if (name == "direction") {
                skin_values::GradationIsVertical(value);
            } else if (name.substr(0, 2) == "bg" || name == "border" || name == "from" || name == "to" ||
                       name == "crbg" || name == "maskcolor") {
                ParseColor(value);
            } else {
                ParseDecimal(value);
            }
        }
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string_view> documents =
        fuzz_text::Split(std::string_view(reinterpret_cast<const char*>(data), size));
    auto document = [&documents](std::size_t i) { return i < documents.size() ? documents[i] : std::string_view(); };

    Files files;
    for (std::size_t i = 4; i < documents.size(); ++i) files.included.push_back(documents[i]);
    Strings(document(1), files);
    Styles(document(2));
    Skins(document(3));

    // The layout, as a layer's body or a list row template is loaded: its root's children.
    TiXmlDocument layout;
    if (!ParseXml(layout, document(0)) || !layout.RootElement()) return 0;
    // A smaller budget than the program's, so that inputs reach it in a few thousand elements.
    constexpr std::size_t kBudget = 300;
    constexpr std::size_t kTextBudget = 4 * kMaxSubstitutedTextLength;
    constexpr std::size_t kIncludedBudget = 16384;
    UxLayoutLoad load(0, kBudget, kTextBudget, kIncludedBudget);
    LayoutWalk walk(files, load);
    walk.Element(*layout.RootElement());
    if (load.IncludedBytes() > kIncludedBudget) __builtin_trap();
    if (load.Elements() > kBudget + 1) __builtin_trap();
    if (load.MarkerText() > kTextBudget) __builtin_trap();
    return 0;
}
