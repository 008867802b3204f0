// The skin XML loaders over TinyXML: a string table, a style table, a skin table and a layout whose
// "dlgfile" elements include further files, all from the fuzz input (documents separated by zero
// bytes: layout, strings, styles, skins, then the included files by id from 1). It runs what the
// program's loaders run on skin-folder files: the guarded parse (nesting counted before TinyXML),
// the table readers, the style vocabulary, the skin words, and a walk of the layout that makes no
// elements (those need GDI) but takes part in the same UxLayoutLoad as the containers do: element
// budget, depth, include cycles, "%strN%" substitution with its bound, positions.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_text.h"
#include "tinyxml.h"
#include "uxframework/containers/layout_tags.h"
#include "uxframework/elements/position_grammar.h"
#include "uxframework/resources/layout_load.h"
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
    std::map<int, std::wstring> strings;
    // Each included file parsed once per input (the program parses it at every include; the walk
    // over it, which the bounds are about, still runs at every include).
    std::map<unsigned, std::unique_ptr<TiXmlDocument>> parsed;

    const TiXmlElement* Included(unsigned id) {
        if (id < 1 || id > included.size()) return nullptr;
        std::unique_ptr<TiXmlDocument>& document = parsed[id];
        if (!document) {
            document = std::make_unique<TiXmlDocument>();
            if (!ParseXml(*document, included[id - 1])) document->Clear();
        }
        return document->RootElement();
    }
};

class LayoutWalk {
public:
    LayoutWalk(Files& files, UxLayoutLoad& load) : files_(files), load_(load) {}

    // What CUxWindow::Load and the containers' Load do with one element.
    void Element(const TiXmlElement& element) {
        Text(element);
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
            Children(element.FirstChildElement(), false);
        } else if (tag == "tabctrl") {
            Children(element.FirstChildElement(), true);
        } else if (tag == "dlgfile") {
            Include(element);
        }
    }

    // CUxPanel::LoadChildren (and CUxTabCtrl::Load, which takes only "tab" children).
    void Children(const TiXmlElement* first, bool tabsOnly) {
        if (!first || load_.Refused() || !load_.EnterLevel()) return;
        if (load_.Depth() > UxLayoutLoad::kMaxDepth) __builtin_trap();
        for (const TiXmlElement* element = first; element; element = element->NextSiblingElement()) {
            const std::string_view tag = AttrText(element->Value());
            if (tabsOnly ? tag != "tab" : !IsUxLayoutTag(tag)) continue;
            if (!load_.AddElement()) break;
            Element(*element);
            if (load_.Refused()) break;
        }
        load_.LeaveLevel();
    }

private:
    void Text(const TiXmlElement& element) {
        const std::wstring text = fuzz_text::Widen(AttrText(element.GetText()));
        if (text.empty()) return;
        const std::optional<std::wstring> substituted = SubstituteStringMarkers(text, [this](int id) -> const wchar_t* {
            const auto found = files_.strings.find(id);
            return found == files_.strings.end() ? nullptr : found->second.c_str();
        });
        if (!substituted) {
            load_.Refuse(L"text too long");
        } else if (substituted->size() > kMaxSubstitutedTextLength && substituted->size() > text.size()) {
            __builtin_trap();
        } else {
            load_.AddMarkerText(substituted->size() > text.size() ? substituted->size() - text.size() : 0);
        }
    }

    // CUxDialogFile::Load.
    void Include(const TiXmlElement& element) {
        const std::string_view source = AttrText(element.Attribute("src"));
        if (source.empty()) return;
        const unsigned id = static_cast<unsigned>(ParseDecimal(source));
        if (!load_.EnterFile(id)) return;
        if (const TiXmlElement* root = files_.Included(id)) Children(root, false);
        load_.LeaveFile();
    }

    Files& files_;
    UxLayoutLoad& load_;
};

void Strings(std::string_view xml, Files& files) {
    TiXmlDocument document;
    if (!ParseXml(document, xml)) return;
    // As UxString::LoadFromXml: a table with a text longer than a marker may put in is refused.
    std::map<int, std::wstring> read;
    bool tooLong = false;
    ReadStringEntries(document.RootElement(), [&](int id, const char* utf8) {
        read[id] = fuzz_text::Widen(AttrText(utf8));
        tooLong = tooLong || read[id].size() > kMaxSubstitutedTextLength;
    });
    if (!tooLong) files.strings = std::move(read);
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
    UxLayoutLoad load(0, kBudget, kTextBudget);
    LayoutWalk walk(files, load);
    walk.Element(*layout.RootElement());
    if (load.Elements() > kBudget + 1) __builtin_trap();
    if (load.MarkerText() > kTextBudget) __builtin_trap();
    return 0;
}
