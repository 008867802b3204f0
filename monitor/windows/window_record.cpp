/*
 * Maps a window record's state and unused seconds to one string id, from which both text and
 * colour follow, so the two agree.
 */
#include "monitor/windows/window_record.h"

#include "uxframework/resources/string_table.h"

namespace {

constexpr int kNormalString = 50;
constexpr int kFrozenString = 51;
constexpr int kUnusedString = 56;

}  // namespace

int CWindowRecord::GetStatusStringId() const noexcept {
    switch (state) {
        case WindowState::Frozen:
            return kFrozenString;
        case WindowState::Normal:
            // The seconds count even while the state is Normal: 1799 gives 50, 1800 gives 56.
            return unusedSeconds < kUnusedWindowSeconds ? kNormalString : kUnusedString;
        case WindowState::Unused:
            return kUnusedString;
        default:
            return 0;
    }
}

std::wstring CWindowRecord::GetStatusText() const {
    const int id = GetStatusStringId();
    const wchar_t* text = id != 0 ? UxString::Get(id) : nullptr;
    // Building a std::wstring from a null pointer is undefined, so id 0 yields an empty string
    // here.
    return text ? text : L"";
}

COLORREF CWindowRecord::GetStatusColor() const noexcept {
    switch (GetStatusStringId()) {
        case kFrozenString:
            return RGB(200, 0, 0);
        case kNormalString:
            return RGB(50, 100, 166);
        case kUnusedString:
            return RGB(0, 126, 0);
        default:
            return RGB(0, 0, 0);
    }
}
