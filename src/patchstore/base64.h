#pragma once

#include <string>
#include <vector>

// Base64 decoding for the payloads of older preset files.
//
// The alphabet is the standard one of RFC 4648; a character's position in it
// is its 6-bit value.
inline constexpr const char base64_chars[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Decodes `text` up to its end, its first "=" or its first character outside
// the alphabet (white space, line ends and bytes of 128 or more included),
// whichever comes first; nothing after that point is looked at. A trailing
// group of two characters gives one byte, of three characters two bytes, and a
// single left-over character none. Never fails: text without a decodable group
// gives an empty result.
//
// Callers reading text from files remove tabs and line ends first; a space
// still ends the decoding.
std::vector<unsigned char> base64_decode (const std::string& text);
