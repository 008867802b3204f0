// The string table and marker substitution.
#include "uxframework/resources/string_table.h"

#include <vector>

#include "base/strings.h"
#include "uxframework/resources/diagnostics.h"
#include "uxframework/resources/layout_walk.h"
#include "uxframework/resources/res_loader.h"

UxString& UxString::Instance() {
    static UxString table;
    return table;
}

bool UxString::Load(unsigned id) {
    bool loaded = false;
    {
        UxResLoader::BuiltInOnlyScope builtIn;
        loaded = UxResLoader::UseXml(id, [](std::string_view text) { return LoadFromXml(text); });
    }
    if (UxResLoader::GetSkinFolder().empty()) return loaded;
    std::vector<char> data;
    bool fromSkinFolder = false;
    if (!UxResLoader::LoadData(id, L"xml", data, &fromSkinFolder) || !fromSkinFolder || data.empty()) return loaded;
    if (LoadFromXml(std::string_view(data.data(), data.size() - 1))) return true;
    UxReportDiagnostic(base::FormatW(L"Skin file %u.xml could not be used; the built-in one is used.", id));
    return loaded;
}

bool UxString::LoadFromXml(std::string_view xml) {
    UxStringTexts read;
    int tooLong = 0;
    const UxStringTableRead result = UxReadStringTable(
        xml, [](std::string_view utf8) { return base::Utf8ToWide(utf8); }, read, tooLong);
    if (result == UxStringTableRead::kNotTable) return false;
    if (result == UxStringTableRead::kTooLong) {
        // A marker naming it could not be put into any text, so a layout of the program itself
        // would be refused (and a window would not open).
        UxReportDiagnostic(L"String table refused: text " + std::to_wstring(tooLong) + L" is longer than " +
                           std::to_wstring(kMaxSubstitutedTextLength) + L" characters.");
        return false;
    }
    auto& strings = Instance().strings_;
    auto& singular = Instance().singular_;
    // A table that gives an id anew without its form for one must not be paired with an older
    // table's form (another skin's, or another language's).
    for (auto& entry : read.general) {
        if (read.one.count(entry.first) == 0) singular.erase(entry.first);
        strings[entry.first] = std::move(entry.second);
    }
    for (auto& entry : read.one) singular[entry.first] = std::move(entry.second);
    return true;
}

const wchar_t* UxString::Get(int id) {
    const auto& strings = Instance().strings_;
    auto it = strings.find(id);
    return it == strings.end() ? nullptr : it->second.c_str();
}

const wchar_t* UxString::GetForCount(int id, long long count) {
    if (count == 1) {
        const auto& singular = Instance().singular_;
        auto it = singular.find(id);
        if (it != singular.end()) return it->second.c_str();
    }
    return Get(id);
}

void UxString::Clear() {
    Instance().strings_.clear();
    Instance().singular_.clear();
}

std::optional<std::wstring> SubstituteTableMarkers(std::wstring_view text) {
    return SubstituteStringMarkers(text, [](int id) { return UxString::Get(id); });
}
