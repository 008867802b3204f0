/*
 * Drives the loading of a layout while callbacks make the elements and the UxLayoutLoad passed in
 * keeps the budgets. A container walks its children, their texts go through marker substitution,
 * and an include hands another document's root to a callback that can start a walk of its own.
 * These steps share one load, so a refusal deep inside also ends the walks around it as they
 * return. Reading a string table stands apart and uses no load.
 */
#include "uxframework/resources/layout_walk.h"

#include <memory>
#include <optional>

#include "tinyxml.h"
#include "uxframework/resources/parse.h"
#include "uxframework/resources/string_markers.h"
#include "uxframework/resources/table_documents.h"
#include "uxframework/resources/xml_document.h"

void UxWalkLayoutChildren(UxLayoutLoad& load, const TiXmlElement* first,
                          const std::function<bool(std::string_view tag)>& accepts,
                          const std::function<void(const TiXmlElement& element)>& loadOne) {
    // EnterLevel comes last because it changes the depth: once it succeeds, the walk must reach
    // LeaveLevel, which is why the loop below leaves with break and not return.
    if (!first || load.Refused() || !load.EnterLevel()) return;
    for (const TiXmlElement* element = first; element; element = element->NextSiblingElement()) {
        if (!accepts(AttrText(element->Value()))) continue;
        if (!load.AddElement()) break;
        loadOne(*element);
        if (load.Refused()) break;
    }
    load.LeaveLevel();
}

std::wstring UxLayoutElementText(UxLayoutLoad& load, std::wstring text,
                                 const std::function<const wchar_t*(int id)>& lookup) {
    if (text.empty()) return text;
    std::optional<std::wstring> substituted = SubstituteStringMarkers(text, lookup);
    if (!substituted) {
        load.Refuse(L"a text that string markers make longer than " + std::to_wstring(kMaxSubstitutedTextLength) +
                    L" characters");
        return std::wstring();
    }
    // Only growth counts: a 6-character text that becomes 10 adds 4, and one that shrinks adds 0,
    // where the plain unsigned subtraction would wrap to a huge number.
    const std::size_t added = substituted->size() > text.size() ? substituted->size() - text.size() : 0;
    if (!load.AddMarkerText(added)) return std::wstring();
    return std::move(*substituted);
}

UxIncludeResult UxLoadIncludedFile(UxLayoutLoad& load, unsigned id,
                                   const std::function<bool(std::vector<char>& bytes)>& read,
                                   const std::function<void(const TiXmlElement& root)>& loadChildren) {
    // A file that includes itself, directly or through others, would recurse for ever.
    if (!load.EnterFile(id)) return UxIncludeResult::kCycle;
    // Closes the file on every return below. It is declared only after EnterFile succeeded, so a
    // cycle does not pop the entry of the file still open further up.
    struct FileGuard {
        UxLayoutLoad& load;
        ~FileGuard() { load.LeaveFile(); }
    } fileGuard{load};

    // Read and parsed once per load, however many elements include the file.
    const UxLayoutLoad::IncludedFile* file = load.FindIncludedFile(id);
    if (!file) {
        UxLayoutLoad::IncludedFile kept;
        std::vector<char> bytes;
        kept.found = read(bytes);
        // `read` may itself lead to a refusal; nothing is kept then.
        if (load.Refused()) return UxIncludeResult::kRefused;
        if (kept.found) {
            if (!load.AddIncludedBytes(bytes.size())) return UxIncludeResult::kRefused;
            // The loaders end the bytes with a NUL that is not part of the text.
            std::size_t length = bytes.size();
            if (length > 0 && bytes[length - 1] == '\0') --length;
            auto document = std::make_shared<TiXmlDocument>();
            if (ParseXml(*document, std::string_view(bytes.data(), length)) && document->RootElement()) {
                kept.document = std::move(document);
            }
        }
        // Missing and unparsable files are kept too, so including them again gives the same answer
        // without another read.
        load.KeepIncludedFile(id, std::move(kept));
        // Points into a std::map, so it stays valid while includes nested in loadChildren add
        // their own files.
        file = load.FindIncludedFile(id);
    }
    if (!file->found) return UxIncludeResult::kNotFound;
    if (!file->document) return UxIncludeResult::kUnreadable;
    loadChildren(*file->document->RootElement());
    return load.Refused() ? UxIncludeResult::kRefused : UxIncludeResult::kLoaded;
}

UxStringTableRead UxReadStringTable(std::string_view xml, const std::function<std::wstring(std::string_view)>& widen,
                                    UxStringTexts& strings, int& tooLongId) {
    strings = UxStringTexts{};
    TiXmlDocument document;
    if (!ParseXml(document, xml)) return UxStringTableRead::kNotTable;
    bool tooLong = false;
    const bool isTable = ReadStringEntries(document.RootElement(), [&](int id, const char* utf8, UxStringForm form) {
        std::wstring text = widen(AttrText(utf8));
        // Reading goes on after a text that is too long, but only the first one sets tooLongId;
        // the entries gathered are dropped at the end.
        if (text.size() > kMaxSubstitutedTextLength && !tooLong) {
            tooLong = true;
            tooLongId = id;
        }
        (form == UxStringForm::kOne ? strings.one : strings.general)[id] = std::move(text);
    });
    if (!isTable || tooLong) strings = UxStringTexts{};
    if (!isTable) return UxStringTableRead::kNotTable;
    return tooLong ? UxStringTableRead::kTooLong : UxStringTableRead::kRead;
}
