// The tags a layout may use for the elements inside a container, in the order the child factory
// (CUxPanel::CreateChild) tries them. No Windows header: the fuzz harnesses build it natively.
#pragma once

#include <string_view>

// Every tag a child element is made from; any other tag is passed over with its whole subtree.
inline constexpr std::string_view kUxLayoutTags[] = {
    "dlg",   "dlgfile", "text",    "button", "img",      "progress", "imgbtn",   "realwnd",  "hr",
    "check", "icon",    "tabctrl", "radio",  "richtext", "link",     "memimage", "imglisth", "iconfrommodule",
};

// Whether a child element is made from `tag` (compared case-sensitively).
constexpr bool IsUxLayoutTag(std::string_view tag) {
    for (std::string_view known : kUxLayoutTags) {
        if (known == tag) return true;
    }
    return false;
}
