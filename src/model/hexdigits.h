#pragma once
// Binary data as hexadecimal digits in UTF-16 text, both ways, sixteen
// bytes at a time where the processor allows: the pictures of a form
// definition are megabytes of digits.
#include <QtGlobal>

namespace blw {

// Writes the 2 × count upper-case digits of in to out and returns the end
// of what was written.
char16_t* WriteHexDigits(const uchar* in, qsizetype count, char16_t* out);

// Reads pairs of digits (upper or lower case) from p on into out, with
// blanks and line breaks (any character up to the space) between pairs,
// and stops at the first other character or at end. p is left there;
// lineBreaks counts the line breaks passed (CR LF, LF or CR). Returns the
// number of bytes written: out must have room for (end - p) / 2.
qsizetype ReadHexDigits(const char16_t*& p, const char16_t* end, char* out, int& lineBreaks);

} // namespace blw
