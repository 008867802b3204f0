#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>

#include "base/handle32.h"

// Handles stored in 32-bit fields keep only their low half and are widened with sign extension, as
// the platform does for handles passed between 32- and 64-bit processes.
TEST(Handle32, WidensWithSignExtensionAndKeepsTheLowHalf) {
    struct Case {
        uint32_t bits;
        uint64_t widened;  // as a 64-bit process sees it
    };
    const Case cases[] = {
        {0x00000000u, 0x0000000000000000ull}, {0x00010002u, 0x0000000000010002ull},
        {0x7FFFFFFFu, 0x000000007FFFFFFFull}, {0x80000000u, 0xFFFFFFFF80000000ull},
        {0xFFFF0003u, 0xFFFFFFFFFFFF0003ull}, {0xFFFFFFFFu, 0xFFFFFFFFFFFFFFFFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.bits);
        const HWND window = base::HandleFromLow32<HWND>(c.bits);
        // In a 32-bit build the pointer is the 32 bits themselves.
        const uint64_t expected = sizeof(void*) == 8 ? c.widened : c.bits;
        EXPECT_EQ(expected, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(window)));
        EXPECT_EQ(c.bits, base::Low32OfHandle(window));
        EXPECT_EQ(window, base::HandleFromLow32<HWND>(base::Low32OfHandle(window)));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(window),
                  reinterpret_cast<uintptr_t>(base::HandleFromLow32<HICON>(c.bits)));
    }
}

// A real window's handle survives the trip through 32 bits.
TEST(Handle32, RealWindowRoundTrips) {
    HWND window = ::CreateWindowExW(0, L"STATIC", L"handle32", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(window, base::HandleFromLow32<HWND>(base::Low32OfHandle(window)));
    EXPECT_TRUE(::IsWindow(base::HandleFromLow32<HWND>(base::Low32OfHandle(window))));
    ::DestroyWindow(window);
}
