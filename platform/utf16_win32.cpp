/*
 * Converts UTF-8 text to UTF-16 and maps a count of UTF-16 units back to the UTF-8 bytes they came
 * from. Both functions step through the bytes with the same decoder, so a count of units from
 * to_utf16's output maps back to a matching prefix of its input.
 */
#include "platform/utf16_win32.hpp"

namespace platform::detail {

namespace {

constexpr char32_t replacement_character = U'\uFFFD';

struct code_point {
    char32_t value;
    std::size_t length;  // in bytes of UTF-8
};

// The code point that `bytes` begins with. A byte that begins no valid sequence stands alone for
// U+FFFD, so that every byte of the text belongs to exactly one code point.
code_point first_code_point(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        smallest = 0x10000;
    } else {
        return {replacement_character, 1};
    }
    if (bytes.size() < length) {
        return {replacement_character, 1};
    }
    // Keeps only the lead byte's payload bits: 0x7F >> 2 is 0x1F for two bytes, 0x0F for three,
    // 0x07 for four.
    char32_t value = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[i]);
        if ((next & 0xC0) != 0x80) {
            return {replacement_character, 1};
        }
        value = value << 6 | (next & 0x3Fu);
    }
    // Rejects overlong forms, values past U+10FFFF and surrogates; C0 80 decodes to 0, below 0x80,
    // so each of its two bytes becomes U+FFFD.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return {replacement_character, 1};
    }
    return {value, length};
}

std::size_t utf16_length(char32_t value) {
    return value < 0x10000 ? 1 : 2;
}

}  // namespace

std::wstring to_utf16(std::string_view bytes) {
    std::wstring text;
    // A code point never needs more UTF-16 units than it has UTF-8 bytes, so this is enough.
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const code_point next = first_code_point(bytes);
        if (utf16_length(next.value) == 1) {
            text.push_back(static_cast<wchar_t>(next.value));
        } else {
            // U+1F600 gives offset 0xF600, so 0xD83D then 0xDE00.
            const char32_t offset = next.value - 0x10000;
            text.push_back(static_cast<wchar_t>(0xD800 + (offset >> 10)));
            text.push_back(static_cast<wchar_t>(0xDC00 + (offset & 0x3FF)));
        }
        bytes.remove_prefix(next.length);
    }
    return text;
}

std::size_t utf8_length(std::string_view bytes, std::size_t units) {
    std::size_t length = 0;
    while (!bytes.empty()) {
        const code_point next = first_code_point(bytes);
        const std::size_t needed = utf16_length(next.value);
        // A code point whose units were not all counted adds none of its bytes, as with half a
        // surrogate pair.
        if (needed > units) {
            break;
        }
        units -= needed;
        length += next.length;
        bytes.remove_prefix(next.length);
    }
    return length;
}

}  // namespace platform::detail
