// Style attributes and the style table.
#include "uxframework/resources/style.h"

#include <vector>

#include "uxframework/resources/font_pool.h"
#include "uxframework/resources/parse.h"
#include "uxframework/resources/res_loader.h"

int UxStyle::SetAttribute(std::string_view attribute, std::string_view value, bool /*loading*/) {
    if (attribute == "name") {
        name = std::string(value);
    } else if (attribute == "skin") {
        skinName = std::string(value);
    } else if (attribute == "textmode") {
        textMode = ParseHex(value);
    } else if (attribute == "crbg") {
        background = ParseColor(value);
    } else if (attribute == "crbghover") {
        hoverBackground = ParseColor(value);
    } else if (attribute == "crtext") {
        text = ParseColor(value);
    } else if (attribute == "crhover") {
        hoverText = ParseColor(value);
    } else if (attribute == "crdisabled") {
        disabledText = ParseColor(value);
    } else if (attribute == "font") {
        font = UxFontPool::GetFont(ParseHex(value));
    } else if (attribute == "hoverfont") {
        hoverFont = UxFontPool::GetFont(ParseHex(value));
    } else if (attribute == "x-margin") {
        xMargin = ParseDecimal(value);
    } else if (attribute == "y-margin") {
        yMargin = ParseDecimal(value);
    } else if (attribute == "margin") {
        xMargin = yMargin = ParseDecimal(value);
    } else if (attribute == "spacing") {
        spacing = ParseDecimal(value);
    } else if (attribute == "linespacing") {
        lineSpacing = ParseDecimal(value);
    } else if (attribute == "cursor") {
        if (value == "hand") {
            cursor = kHandCursor;
        } else if (value == "arrow") {
            cursor = kArrowCursor;
        } else {
            return E_FAIL;
        }
    } else {
        return E_FAIL;
    }
    return S_OK;
}

UxStylePool& UxStylePool::Instance() {
    static UxStylePool pool;
    return pool;
}

bool UxStylePool::Load(unsigned id) {
    std::vector<char> data;
    if (!UxResLoader::LoadData(id, L"xml", data)) return false;
    return LoadFromXml(std::string_view(data.data(), data.size() - 1));
}

bool UxStylePool::LoadFromXml(std::string_view xml) {
    auto& styles = Instance().styles_;
    styles.clear();
    styles.emplace(std::string(), UxStyle());

    TiXmlDocument document;
    const std::string text(xml);
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) return false;
    const TiXmlElement* root = document.RootElement();
    if (!root || std::string_view(root->Value()) != "style") return true;

    for (const TiXmlElement* item = root->FirstChildElement(); item; item = item->NextSiblingElement()) {
        if (std::string_view(item->Value()) != "class") continue;
        const char* name = item->Attribute("name");
        if (!name) continue;
        // A class named twice accumulates: the later definition overrides only what it repeats.
        UxStyle& style = styles[name];
        style.Load(*item);
    }
    return true;
}

UxStyle& UxStylePool::Get(std::string_view name) {
    auto& styles = Instance().styles_;
    auto it = styles.find(name);
    if (it != styles.end()) return it->second;
    return styles[std::string()];
}

bool UxStylePool::Has(std::string_view name) {
    const auto& styles = Instance().styles_;
    return styles.find(name) != styles.end();
}
