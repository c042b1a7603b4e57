// Fuzzes the Windows-1252 conversion of texts at the database boundary.
// The input is taken twice: as bytes read from the database, and as UTF-16
// units of a text to be stored. Besides crashes and sanitizer reports it
// checks:
// - every byte string reads as a text that is stored as the same bytes;
// - a text is refused exactly when one of its units has no byte, and is
//   otherwise stored unit by unit as Win1252Byte says, reading back as
//   itself.
#include "support/exception.h"
#include "support/win1252.h"
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace nvx;

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void checkBytes(const QByteArray& bytes)
{
    const QString text = FromWin1252(bytes);
    if (text.size() != bytes.size())
        fail("a byte did not become one character");
    if (ToWin1252(text) != bytes)
        fail("bytes read did not store as themselves");
}

void checkText(const QString& text)
{
    QByteArray expected(text.size(), Qt::Uninitialized);
    bool storable = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = Win1252Byte(text[i]);
        storable = storable && b >= 0;
        expected[i] = char(b);
    }
    try {
        const QByteArray bytes = ToWin1252(text);
        if (!storable)
            fail("a text with a character outside Windows-1252 was stored");
        if (bytes != expected)
            fail("a text was stored other than character by character");
        if (FromWin1252(bytes) != text)
            fail("a stored text did not read back as itself");
    } catch (const EConvertError&) {
        if (storable)
            fail("a text of Windows-1252 characters was refused");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    checkBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, size / 2 * 2);
    checkText(text);
    return 0;
}
