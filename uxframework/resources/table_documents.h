// The structure of the table documents (strings 102, styles 101, skins 100): which elements carry
// entries. The tables apply what these readers find. Needs TinyXML but no Windows header: the
// fuzz harnesses build it natively.
#pragma once

#include <functional>

#include "tinyxml.h"

// Strings: root "string", every child "s" with an `id` (other children and "s" without `id` are
// passed over); `entry` gets the id read as a decimal and the element's text (UTF-8, CDATA
// included; null for none). False when the root is missing or another element.
bool ReadStringEntries(const TiXmlElement* root, const std::function<void(int id, const char* utf8)>& entry);

// Styles: root "style", every child "class" with a `name`, in document order. False (nothing read)
// when the root is missing or another element.
bool ReadStyleClasses(const TiXmlElement* root,
                      const std::function<void(const char* name, const TiXmlElement& element)>& entry);

// Skins: root "skins", every child element with a `name` (its tag is the kind), in document order.
// False (nothing read) when the root is missing or another element.
bool ReadSkinEntries(const TiXmlElement* root,
                     const std::function<void(const char* name, const TiXmlElement& element)>& entry);
