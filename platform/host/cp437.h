// Code page 437 glyphs: the character each of the 256 screen codes shows, as UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// The glyph a text-mode screen shows for `code`: controls as their pictures
// (01h a smiling face, 0Dh a note), 00h and FFh blank. Never a control code.
std::string_view cp437_glyph(uint8_t code);
// The Unicode code point of that glyph.
char32_t cp437_code_point(uint8_t code);
// The code whose glyph is `code_point`; false when code page 437 has none.
bool cp437_from_code_point(char32_t code_point, uint8_t *code);

// Text of code page 437 bytes as UTF-8, each byte as the glyph it shows: how
// a name the system holds becomes a Linux file name.
std::string cp437_to_utf8(std::string_view text);
// UTF-8 text as code page 437 bytes. False when it holds a zero byte, bytes
// that are not UTF-8 (overlong forms included) or a character with no code
// page 437 form; each of those then stands as '?' in *text.
bool cp437_from_utf8(std::string_view utf8, std::string *text);

}  // namespace host
