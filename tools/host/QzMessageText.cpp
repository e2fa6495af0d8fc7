/*
 * Makes text fit for a one-line message by walking it one UTF-8 sequence at a time, copying what
 * can be shown and escaping other bytes singly.
 */
#include "QzMessageText.h"

#include <cstdio>

std::string qzExcerpt(const std::string& text, std::size_t maxCharacters)
{
    std::string shown;
    std::size_t characters = 0;
    std::size_t i = 0;
    while (i < text.size())
    {
        // Tested only while text remains, so text of exactly maxCharacters gets no dots.
        if (maxCharacters != std::string::npos && characters == maxCharacters)
            return shown + "...";
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The length of a well-formed UTF-8 sequence starting here, or 0.
        std::size_t length = c < 0x80           ? 1
                             : (c >> 5) == 0x6  ? 2
                             : (c >> 4) == 0xE  ? 3
                             : (c >> 3) == 0x1E ? 4
                                                : 0;
        // The length check must come before the loop below, which reads the following bytes. 0xC0
        // and 0xC1 could only start overlong forms.
        if (length > 1 && (i + length > text.size() || (length == 2 && c < 0xC2)))
            length = 0;
        for (std::size_t k = 1; length > 1 && k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                length = 0;
        // Only the one byte is consumed, so reading resumes right behind it: 0xC3 followed by "A"
        // gives \xC3 and then A. An escape counts as one character.
        if (length == 0 || c < 0x20 || c == 0x7F)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", c);
            shown += escaped;
            ++i;
        }
        else
        {
            shown.append(text, i, length);
            i += length;
        }
        ++characters;
    }
    return shown;
}

std::string qzPrintable(const std::string& text)
{
    return qzExcerpt(text, std::string::npos);
}

std::string qzCutAtCharacter(const std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    // With "aé" (3 bytes) and a limit of 2, text[2] is a continuation byte, so end moves back to 1
    // and "a" remains.
    std::size_t end = maxBytes;
    // Back to the first byte of the character that would be cut.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}
