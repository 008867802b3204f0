// The string table and marker substitution.
#include "uxframework/resources/string_table.h"

#include "base/strings.h"
#include "tinyxml.h"
#include "uxframework/resources/parse.h"
#include "uxframework/resources/res_loader.h"
#include "uxframework/resources/table_documents.h"
#include "uxframework/resources/xml_document.h"

UxString& UxString::Instance() {
    static UxString table;
    return table;
}

bool UxString::Load(unsigned id) {
    return UxResLoader::UseXml(id, [](std::string_view text) { return LoadFromXml(text); });
}

bool UxString::LoadFromXml(std::string_view xml) {
    TiXmlDocument document;
    if (!ParseXml(document, xml)) return false;
    auto& strings = Instance().strings_;
    return ReadStringEntries(document.RootElement(),
                             [&strings](int id, const char* utf8) { strings[id] = base::Utf8ToWide(AttrText(utf8)); });
}

const wchar_t* UxString::Get(int id) {
    const auto& strings = Instance().strings_;
    auto it = strings.find(id);
    return it == strings.end() ? nullptr : it->second.c_str();
}

void UxString::Clear() { Instance().strings_.clear(); }

std::optional<std::wstring> SubstituteTableMarkers(std::wstring_view text) {
    return SubstituteStringMarkers(text, [](int id) { return UxString::Get(id); });
}
