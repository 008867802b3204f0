// Readers of the table documents.
#include "uxframework/resources/table_documents.h"

#include <string_view>

#include "uxframework/resources/parse.h"

namespace {

// The null check must come first, since Value() is called on the root. The tag comparison is
// exact.
bool RootIs(const TiXmlElement* root, std::string_view tag) { return root && AttrText(root->Value()) == tag; }

}  // namespace

bool ReadStringEntries(const TiXmlElement* root,
                       const std::function<void(int id, const char* utf8, UxStringForm form)>& entry) {
    if (!RootIs(root, "string")) return false;
    for (const TiXmlElement* item = root->FirstChildElement(); item; item = item->NextSiblingElement()) {
        if (AttrText(item->Value()) != "s") continue;
        const char* id = item->Attribute("id");
        if (!id) continue;
        UxStringForm form = UxStringForm::kGeneral;
        if (const char* count = item->Attribute("count")) {
            // A form this reader does not know must not stand in for the general text.
            if (AttrText(count) != "one") continue;
            form = UxStringForm::kOne;
        }
        // Entries are passed on as they come, without looking for repeated ids, so which of two
        // equal ids wins is up to `entry`. The text pointer may be null and belongs to the
        // document.
        entry(ParseDecimal(id), item->GetText(), form);
    }
    return true;
}

bool ReadStyleClasses(const TiXmlElement* root,
                      const std::function<void(const char* name, const TiXmlElement& element)>& entry) {
    if (!RootIs(root, "style")) return false;
    for (const TiXmlElement* item = root->FirstChildElement(); item; item = item->NextSiblingElement()) {
        if (AttrText(item->Value()) != "class") continue;
        // The name and the element both live in the parsed document, so a callback that keeps
        // either needs the document to outlive it, or must copy.
        if (const char* name = item->Attribute("name")) entry(name, *item);
    }
    return true;
}

bool ReadSkinEntries(const TiXmlElement* root,
                     const std::function<void(const char* name, const TiXmlElement& element)>& entry) {
    if (!RootIs(root, "skins")) return false;
    for (const TiXmlElement* item = root->FirstChildElement(); item; item = item->NextSiblingElement()) {
        // The tag is not checked here, unlike in the other two readers; `entry` can read it from
        // the element it is given.
        if (const char* name = item->Attribute("name")) entry(name, *item);
    }
    return true;
}
