// Helpers shared by the harnesses of the skin framework: reading fuzz bytes as UTF-16 text (two
// bytes a unit, as the program's wide strings hold them) and as numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz_text {

// Reads the fuzz bytes in order; running out gives zeros.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool Empty() const { return pos_ >= size_; }
    std::size_t Left() const { return size_ - pos_; }

    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint32_t Word32() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        return value;
    }
    std::int32_t Int32() {
        const std::uint32_t raw = Word32();
        std::int32_t value;
        std::memcpy(&value, &raw, sizeof(value));
        return value;
    }

    // UTF-16 units (little-endian) up to a 0 unit or the end.
    std::wstring Text() {
        std::wstring text;
        while (Left() >= 2) {
            const unsigned unit = static_cast<unsigned>(Byte()) | (static_cast<unsigned>(Byte()) << 8);
            if (unit == 0) break;
            text.push_back(static_cast<wchar_t>(unit));
        }
        return text;
    }

    // Bytes up to a 0 byte or the end.
    std::string Bytes() {
        std::string bytes;
        while (!Empty()) {
            const std::uint8_t b = Byte();
            if (b == 0) break;
            bytes.push_back(static_cast<char>(b));
        }
        return bytes;
    }

    std::string_view Rest() {
        const std::string_view rest(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
        pos_ = size_;
        return rest;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Splits bytes at every zero byte.
inline std::vector<std::string_view> Split(std::string_view bytes) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t zero = bytes.find('\0', start);
        if (zero == std::string_view::npos) {
            parts.push_back(bytes.substr(start));
            return parts;
        }
        parts.push_back(bytes.substr(start, zero - start));
        start = zero + 1;
    }
}

// UTF-8 bytes widened one byte to one unit: the markers and conversions the harnesses look for
// are ASCII, so this keeps everything that matters to them.
inline std::wstring Widen(std::string_view bytes) {
    std::wstring text;
    text.reserve(bytes.size());
    for (char c : bytes) text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace fuzz_text
