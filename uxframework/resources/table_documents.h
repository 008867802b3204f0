// The structure of the table documents (strings 102, styles 101, skins 100): which elements carry
// entries. The tables apply what these readers find. Needs TinyXML but no Windows header: the
// fuzz harnesses build it natively.
#pragma once

#include <functional>

#include "tinyxml.h"

// Which form of a text an "s" element holds: the general one, or (attribute count="one") the one
// used for a count of exactly one ("1 window" beside "%d windows"). A table without count forms
// uses its general texts for every count.
enum class UxStringForm { kGeneral, kOne };

// Strings: root "string", every child "s" with an `id` (other children, "s" without `id` and "s"
// with a `count` other than "one" are passed over); `entry` gets the id read as a decimal, the
// element's text (UTF-8, CDATA included; null for none) and its form. False when the root is
// missing or another element.
bool ReadStringEntries(const TiXmlElement* root,
                       const std::function<void(int id, const char* utf8, UxStringForm form)>& entry);

// Styles: root "style", every child "class" with a `name`, in document order. False (nothing read)
// when the root is missing or another element.
bool ReadStyleClasses(const TiXmlElement* root,
                      const std::function<void(const char* name, const TiXmlElement& element)>& entry);

// Skins: root "skins", every child element with a `name` (its tag is the kind), in document order.
// False (nothing read) when the root is missing or another element.
bool ReadSkinEntries(const TiXmlElement* root,
                     const std::function<void(const char* name, const TiXmlElement& element)>& entry);
