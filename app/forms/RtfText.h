#pragma once
// Plain text out of a rich-text (RTF) document, for showing a read-me without a rich-text
// control: control words are dropped, paragraphs and line breaks become new lines, "\'hh"
// characters (Windows-1252) and "\uN" characters become UTF-8, and the groups that hold no
// visible text (font and colour tables, style sheets, pictures, "\*" destinations) are skipped.
// The input comes from outside: damaged text (unbalanced braces, cut escapes, bad numbers)
// gives what could be read, and reading stops at `maxOutput` bytes of text.

#include <cstddef>
#include <string>
#include <string_view>

// Text that does not start with "{\rtf" is taken as plain text (invalid UTF-8 bytes read as
// Windows-1252).
std::string RtfToText(std::string_view rtf, size_t maxOutput = 1u << 20);
