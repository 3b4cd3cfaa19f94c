#pragma once

#include <string>
#include <string_view>

namespace pdfs::layout {

// The standard Helvetica fonts are used without embedding, so they show only
// the 218 characters of the Windows ANSI encoding. Converts UTF-8 text to that
// encoding: every character the fonts have maps to its byte, control
// characters become blanks, and everything else (other scripts, emoji,
// invalid UTF-8 bytes) becomes "?". The result is always safe to write.
std::string toWinAnsi(std::string_view utf8);

}  // namespace pdfs::layout
