// Handles carried in 32-bit fields of records that 32- and 64-bit processes share (the single-instance
// record, the host suite's window usage table).
#pragma once

#include <cstdint>
#include <type_traits>

namespace base {

// The platform's rule for handles passed between 32- and 64-bit processes: only the low 32 bits
// are significant, and a 64-bit process widens them with sign extension (0xFFFF0003 is
// 0xFFFFFFFFFFFF0003 there). Every 32-bit handle field is read through this one function.
template <class Handle>
Handle HandleFromLow32(uint32_t bits) noexcept {
    static_assert(std::is_pointer_v<Handle>, "handles are pointer types");
    return reinterpret_cast<Handle>(static_cast<intptr_t>(static_cast<int32_t>(bits)));
}

// The 32 bits a handle is stored with (its low half; the upper half is only the sign's copy).
template <class Handle>
uint32_t Low32OfHandle(Handle handle) noexcept {
    static_assert(std::is_pointer_v<Handle>, "handles are pointer types");
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
}

}  // namespace base
