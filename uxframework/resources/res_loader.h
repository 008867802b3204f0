// UxResLoader: finds a resource by id and type, preferring a loose file "<id>.<type>" in the skin
// folder over the resource compiled into the module.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class UxResLoader {
public:
    // The folder whose files replace resources (a trailing backslash is dropped). Empty: only the
    // module's resources are used.
    static void SetSkinFolder(const std::wstring& folder);
    static const std::wstring& GetSkinFolder();

    // The module whose resources are read; null (the default) means the executable.
    static void SetModule(HMODULE module);
    static HMODULE GetModule();

    // The language a resource is looked for in first (FindResourceEx); a resource the module has
    // only in other languages is taken as FindResource finds it. 0 (the default) leaves the choice
    // to FindResource. The string table is built in once per language under one id.
    static void SetLanguage(LANGID language);
    static LANGID GetLanguage();

    // Reads "<folder>\<id>.<type>" when the skin folder is set and the file is readable and not
    // empty, else the module's resource `id` of type `type` (matched without regard to case, so
    // "xml" finds "XML"). On success `bytes` holds the data followed by one zero byte, so XML text
    // can be parsed in place: bytes.size() is the data size + 1. False when neither exists.
    // An XML file of the skin folder nested deeper than kMaxXmlNesting, or with more nodes and
    // attributes than TinyXML may be asked to build (xml_nesting.h), is passed over for the resource
    // too (with a line to the diagnostic sink): TinyXML never sees it. `fromSkinFolder`,
    // when given, tells where the data came from.
    static bool LoadData(unsigned id, const wchar_t* type, std::vector<char>& bytes, bool* fromSkinFolder = nullptr);

    // Loads XML resource `id` (as LoadData) and hands its text to `use`. When the text came from the
    // skin folder and `use` refuses it (it does not parse, breaks a bound, ...), the module's own
    // resource is handed to `use` instead, with the skin folder passed over for everything loaded
    // meanwhile (files a layout includes). False when there is no data or `use` refuses what it got
    // last.
    static bool UseXml(unsigned id, const std::function<bool(std::string_view text)>& use);

    // Menu resource `id` of the module in the loader's language (as LoadData finds resources);
    // null when there is none. The caller owns the menu.
    static HMENU LoadMenuResource(unsigned id);

    // While one lives on the thread, LoadData passes over the skin folder.
    class BuiltInOnlyScope {
    public:
        BuiltInOnlyScope();
        ~BuiltInOnlyScope();
        BuiltInOnlyScope(const BuiltInOnlyScope&) = delete;
        BuiltInOnlyScope& operator=(const BuiltInOnlyScope&) = delete;

    private:
        bool previous_;
    };

    // Largest skin-folder file accepted; a larger one is passed over for the resource (with a line
    // to the diagnostic sink).
    static constexpr unsigned long long kMaxFileSize = 64ull * 1024 * 1024;

private:
    static bool LoadFile(const std::wstring& path, std::vector<char>& bytes);
    static bool LoadResource(unsigned id, const wchar_t* type, std::vector<char>& bytes);
};
