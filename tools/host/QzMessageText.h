// Text from files and paths as a one-line message may show it: nothing
// that a terminal would act on or that would cut the line.
#pragma once

#include <cstddef>
#include <string>

// At most maxCharacters characters of text: control bytes (NUL, ESC, line
// ends), DEL and bytes that are not UTF-8 escaped as \xHH, the rest cut
// with "..." at a character boundary.
std::string qzExcerpt(const std::string& text, std::size_t maxCharacters = 60);

// All of text, escaped as qzExcerpt escapes it.
std::string qzPrintable(const std::string& text);

// text cut to at most maxBytes bytes, at a UTF-8 character boundary.
std::string qzCutAtCharacter(const std::string& text, std::size_t maxBytes);
