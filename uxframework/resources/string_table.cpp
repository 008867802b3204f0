// The string table and marker substitution.
#include "uxframework/resources/string_table.h"

#include <cstdint>
#include <vector>

#include "base/strings.h"
#include "tinyxml.h"
#include "uxframework/resources/parse.h"
#include "uxframework/resources/res_loader.h"

UxString& UxString::Instance() {
    static UxString table;
    return table;
}

bool UxString::Load(unsigned id) {
    std::vector<char> data;
    if (!UxResLoader::LoadData(id, L"xml", data)) return false;
    return LoadFromXml(std::string_view(data.data(), data.size() - 1));
}

bool UxString::LoadFromXml(std::string_view xml) {
    TiXmlDocument document;
    const std::string text(xml);
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) return false;
    const TiXmlElement* root = document.RootElement();
    if (!root || std::string_view(root->Value()) != "string") return false;

    auto& strings = Instance().strings_;
    for (const TiXmlElement* item = root->FirstChildElement(); item; item = item->NextSiblingElement()) {
        if (std::string_view(item->Value()) != "s") continue;
        const char* id = item->Attribute("id");
        if (!id) continue;
        strings[ParseDecimal(id)] = base::Utf8ToWide(AttrText(item->GetText()));
    }
    return true;
}

const wchar_t* UxString::Get(int id) {
    const auto& strings = Instance().strings_;
    auto it = strings.find(id);
    return it == strings.end() ? nullptr : it->second.c_str();
}

void UxString::Clear() { Instance().strings_.clear(); }

std::wstring SubstituteStringMarkers(std::wstring text, const std::function<const wchar_t*(int)>& lookup) {
    static constexpr std::wstring_view kMarker = L"%str";
    std::size_t start = 0;
    for (;;) {
        const std::size_t marker = text.find(kMarker, start);
        if (marker == std::wstring::npos) break;
        // The number after "%str", read like StrToIntA: an optional minus, then digits.
        std::size_t end = marker + kMarker.size();
        const bool negative = end < text.size() && text[end] == L'-';
        if (negative) ++end;
        std::uint32_t number = 0;
        for (; end < text.size() && text[end] >= L'0' && text[end] <= L'9'; ++end) {
            number = number * 10u + static_cast<std::uint32_t>(text[end] - L'0');
        }
        const int id = static_cast<int>(negative ? 0u - number : number);
        if (id <= 0) break;
        const std::size_t close = text.find(L'%', end);
        if (close == std::wstring::npos) break;
        const wchar_t* replacement = lookup ? lookup(id) : nullptr;
        const std::wstring_view value = replacement ? std::wstring_view(replacement) : std::wstring_view();
        text.replace(marker, close + 1 - marker, value);
        // Continue after the inserted text, so a short or empty replacement cannot make the search
        // skip the markers that follow it.
        start = marker + value.size();
    }
    return text;
}

std::wstring SubstituteStringMarkers(std::wstring text) {
    return SubstituteStringMarkers(std::move(text), [](int id) { return UxString::Get(id); });
}
