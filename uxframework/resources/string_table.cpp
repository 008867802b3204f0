// The string table and marker substitution.
#include "uxframework/resources/string_table.h"

#include "base/strings.h"
#include "uxframework/resources/diagnostics.h"
#include "uxframework/resources/layout_walk.h"
#include "uxframework/resources/res_loader.h"

UxString& UxString::Instance() {
    static UxString table;
    return table;
}

bool UxString::Load(unsigned id) {
    return UxResLoader::UseXml(id, [](std::string_view text) { return LoadFromXml(text); });
}

bool UxString::LoadFromXml(std::string_view xml) {
    std::unordered_map<int, std::wstring> read;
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
    for (auto& entry : read) strings[entry.first] = std::move(entry.second);
    return true;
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
