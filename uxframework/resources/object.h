// CUxObject: the root of everything loaded from the XML resources (elements, styles, skins).
#pragma once

// <windows.h> is included here on purpose: it maps GetClassName to GetClassNameW, and every user
// of this class must see the same mapping or the virtual tables disagree.
#include <windows.h>

#include <string_view>

#include "tinyxml.h"

class CUxObject {
public:
    CUxObject() = default;
    CUxObject(const CUxObject&) = default;
    CUxObject& operator=(const CUxObject&) = default;
    virtual ~CUxObject() = default;

    // True only for the class's own tag (case-sensitive), never for a base class's tag.
    virtual bool IsClass(std::string_view tag) const { return tag == GetClassName(); }

    // The class's XML tag ("text", "dlg", "style", "imglst"); a string with static lifetime.
    virtual const char* GetClassName() const = 0;

    // Applies every attribute of the element in document order, ignoring each result.
    virtual bool Load(const TiXmlElement& element) {
        for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
            SetAttribute(a->Name(), a->Value(), true);
        }
        return true;
    }

    // Applies one attribute (name and value in UTF-8). Negative (E_FAIL) when the name is unknown
    // or the value unreadable; zero or positive when accepted. `loading` is set while the object
    // is being built from XML and clear for changes at run time.
    virtual int SetAttribute(std::string_view name, std::string_view value, bool loading) {
        (void)name;
        (void)value;
        (void)loading;
        return E_FAIL;
    }
};
