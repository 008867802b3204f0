// Style attributes and the style table.
#include "uxframework/resources/style.h"

#include "uxframework/resources/font_pool.h"
#include "uxframework/resources/parse.h"
#include "uxframework/resources/res_loader.h"
#include "uxframework/resources/style_attributes.h"
#include "uxframework/resources/table_documents.h"
#include "uxframework/resources/text_mode.h"
#include "uxframework/resources/xml_document.h"

// The flag values the style vocabulary keeps or strips are DrawTextW's own.
static_assert(ux_text_mode::kModifyString == DT_MODIFYSTRING && ux_text_mode::kTabStop == DT_TABSTOP &&
              ux_text_mode::kCalcRect == DT_CALCRECT && ux_text_mode::kInternal == DT_INTERNAL &&
              ux_text_mode::kEndEllipsis == DT_END_ELLIPSIS && ux_text_mode::kNoPrefix == DT_NOPREFIX &&
              ux_text_mode::kWordBreak == DT_WORDBREAK && ux_text_mode::kPrefixOnly == DT_PREFIXONLY &&
              ux_text_mode::kHidePrefix == DT_HIDEPREFIX && ux_text_mode::kWordEllipsis == DT_WORD_ELLIPSIS &&
              ux_text_mode::kNoFullWidthBreak == DT_NOFULLWIDTHCHARBREAK && ux_text_mode::kRtlReading == DT_RTLREADING);
// SetAttribute stores the cursor number as it was read, so these constants must stay equal to the
// system cursor ids.
static_assert(kStyleArrowCursor == UxStyle::kArrowCursor && kStyleHandCursor == UxStyle::kHandCursor);

// The value is read in full before any field is touched, which is why a refused attribute leaves
// the style as it was. Names are copied from `value` itself, since a view may not outlive the
// call; the other fields take the converted number or length.
int UxStyle::SetAttribute(std::string_view attribute, std::string_view value, bool /*loading*/) {
    const std::optional<UxStyleAttribute> read = ReadStyleAttribute(attribute, value);
    if (!read) return E_FAIL;
    switch (read->field) {
        case UxStyleField::kName:
            name = std::string(value);
            break;
        case UxStyleField::kSkin:
            skinName = std::string(value);
            break;
        case UxStyleField::kFocusSkin:
            focusSkinName = std::string(value);
            break;
        case UxStyleField::kTextMode:
            textMode = read->number;
            break;
        case UxStyleField::kBackground:
            background = read->number;
            break;
        case UxStyleField::kHoverBackground:
            hoverBackground = read->number;
            break;
        case UxStyleField::kText:
            text = read->number;
            break;
        case UxStyleField::kHoverText:
            hoverText = read->number;
            break;
        case UxStyleField::kDisabledText:
            disabledText = read->number;
            break;
        case UxStyleField::kFont:
            // The attribute holds a number, which the font pool turns into the reference kept
            // here. The pool owns the font, so the style must not free it.
            font = UxFontPool::GetFont(read->number);
            break;
        case UxStyleField::kHoverFont:
            hoverFont = UxFontPool::GetFont(read->number);
            break;
        case UxStyleField::kXMargin:
            xMargin = read->pixels;
            break;
        case UxStyleField::kYMargin:
            yMargin = read->pixels;
            break;
        case UxStyleField::kMargin:
            // Sets both margins, so the order of calls matters: margin 4 and then x-margin 10
            // gives 10 and 4, while the reverse order gives 4 and 4.
            xMargin = yMargin = read->pixels;
            break;
        case UxStyleField::kSpacing:
            spacing = read->pixels;
            break;
        case UxStyleField::kLineSpacing:
            lineSpacing = read->pixels;
            break;
        case UxStyleField::kCursor:
            cursor = static_cast<int>(read->number);
            break;
    }
    return S_OK;
}

UxStylePool& UxStylePool::Instance() {
    static UxStylePool pool;
    return pool;
}

bool UxStylePool::Load(unsigned id) {
    // Missing data never reaches the lambda, so the pool then keeps its classes. A skin file that
    // does not parse leads to a second run with the module's text, which starts from an emptied
    // pool again.
    return UxResLoader::UseXml(id, [](std::string_view text) { return LoadFromXml(text); });
}

bool UxStylePool::LoadFromXml(std::string_view xml) {
    auto& styles = Instance().styles_;
    // Ends the life of every style in the pool, so a reference obtained from Get must not be kept
    // across a load.
    styles.clear();
    // Added before parsing, so even after a failed parse the pool holds a default style for Get to
    // fall back on.
    styles.emplace(std::string(), UxStyle());

    TiXmlDocument document;
    if (!ParseXml(document, xml)) return false;
    // A class named twice accumulates: the later definition overrides only what it repeats.
    ReadStyleClasses(document.RootElement(),
                     [&styles](const char* name, const TiXmlElement& element) { styles[name].Load(element); });
    return true;
}

// The map's transparent comparison finds a string_view without building a string. The result is
// the stored style, not a copy: changing what an unknown name returns changes the fallback for all
// unknown names.
UxStyle& UxStylePool::Get(std::string_view name) {
    auto& styles = Instance().styles_;
    auto it = styles.find(name);
    if (it != styles.end()) return it->second;
    // The index operator makes the empty-named style if nothing has been loaded yet, so a
    // reference can be returned at any time.
    return styles[std::string()];
}

// Tells a defined class from Get's fallback, and adds nothing to the pool.
bool UxStylePool::Has(std::string_view name) {
    const auto& styles = Instance().styles_;
    return styles.find(name) != styles.end();
}
