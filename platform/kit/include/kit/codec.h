// Code page 936 (GBK) on disk, UTF-8 in memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kit {

// GBK bytes to UTF-8; a byte sequence GBK does not define becomes U+FFFD.
std::string GbkToUtf8(std::string_view gbk);

// UTF-8 to GBK bytes; a character GBK cannot hold (or invalid UTF-8) becomes "?".
std::string Utf8ToGbk(std::string_view utf8);

// Number of bytes the UTF-8 text takes in GBK, for fixed-width columns and length limits.
std::size_t GbkLength(std::string_view utf8);

// The longest prefix of the UTF-8 text of at most maxBytes bytes that does not split a character.
std::string_view Utf8Prefix(std::string_view utf8, std::size_t maxBytes);

}  // namespace kit
