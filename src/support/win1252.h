#pragma once
#include <QByteArray>
#include <QString>

namespace nvx {

// Windows-1252 at the database boundary. The five bytes that Windows-1252
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control
// characters of the same number, so every byte value round-trips.

// Throws EConvertError naming the character when it has no Windows-1252 byte.
QByteArray ToWin1252(const QString& text);
// True when every character of text has a Windows-1252 byte.
bool IsWin1252(const QString& text, QChar* offending = nullptr);
QString FromWin1252(const QByteArray& bytes);
QString FromWin1252(const char* bytes, qsizetype length);
QChar Win1252Char(unsigned char byte);
// -1 when the character has no byte.
int Win1252Byte(QChar c);

} // namespace nvx
