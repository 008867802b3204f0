// What the containers do with the elements of a layout while it loads, apart from making the
// elements themselves: which children are walked and in what order under the layout load's bounds,
// how an element's text takes its "%strN%" markers, how a "dlgfile" include is read once per load
// and entered, and which string tables are accepted. The elements (which need GDI) call these, and
// so does the fuzz harness of the skin XML, natively: no Windows header.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "uxframework/resources/layout_load.h"

class TiXmlElement;

// Walks `first` and its following siblings as a container loads its children: an element whose tag
// `accepts` refuses is passed over with its subtree; each other one counts against the load's
// element budget (a refusal ends the walk) and is handed to `loadOne`, which makes and loads it. The
// walk happens one level further down (refused past the load's depth) and stops as soon as the load
// is refused. Nothing is walked when the load was refused before.
void UxWalkLayoutChildren(UxLayoutLoad& load, const TiXmlElement* first,
                          const std::function<bool(std::string_view tag)>& accepts,
                          const std::function<void(const TiXmlElement& element)>& loadOne);

// An element's text with its "%strN%" markers replaced through `lookup`, the characters they added
// counted against the load. Empty when the markers would make it too long (the load is then
// refused) or when the load's marker budget runs out.
std::wstring UxLayoutElementText(UxLayoutLoad& load, std::wstring text,
                                 const std::function<const wchar_t*(int id)>& lookup);

// What became of a "dlgfile" include.
enum class UxIncludeResult {
    kCycle,       // the file is already open further up: the element stays empty
    kNotFound,    // there is no such file: the element stays empty
    kUnreadable,  // the file does not parse or has no root
    kRefused,     // the load was refused (its included bytes, or while loading the file's elements)
    kLoaded,      // the file's root was handed to `loadChildren`
};

// Loads included file `id`: entered for the time it loads (a cycle is not entered), read through
// `read` and parsed once per load (`read` fills the file's bytes followed by one zero byte, as
// UxResLoader::LoadData gives them, and answers whether the file exists; the bytes count against the
// load's included-byte budget), then its root element handed to `loadChildren`.
UxIncludeResult UxLoadIncludedFile(UxLayoutLoad& load, unsigned id,
                                   const std::function<bool(std::vector<char>& bytes)>& read,
                                   const std::function<void(const TiXmlElement& root)>& loadChildren);

// What reading a string table made of its XML.
enum class UxStringTableRead {
    kNotTable,  // it does not parse, or its root is not "string"
    kTooLong,   // a text is longer than kMaxSubstitutedTextLength, which no marker could put in
    kRead,
};

// The texts of one string table: the general forms by id, and the forms for a count of one of the
// ids that have them (table_documents.h).
struct UxStringTexts {
    std::unordered_map<int, std::wstring> general;
    std::unordered_map<int, std::wstring> one;
    bool Empty() const noexcept { return general.empty() && one.empty(); }
};

// Reads a string table's entries (UTF-8 texts made wide by `widen`) into `strings`, which is left
// empty unless the table is accepted. `tooLongId` is set to the id of the first text that is too
// long.
UxStringTableRead UxReadStringTable(std::string_view xml, const std::function<std::wstring(std::string_view)>& widen,
                                    UxStringTexts& strings, int& tooLongId);
