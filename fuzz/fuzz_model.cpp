// Fuzzes the reader of the stored form definition and the filled-content
// reader and writer. Besides crashes and sanitizer reports it checks:
// - a definition that was read writes a text that reads again, and the text
//   written from that is written unchanged once more (the designer compares
//   texts to see changes);
// - values written as filled content read back as they were written.
#include "model/formular.h"
#include "model/inhalttext.h"
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace blw;

namespace {

[[noreturn]] void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "%s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

QString roundTrip(const QString& text)
{
    TFormular f;
    try {
        f.LoadFromText(text);
    } catch (const nvx::Exception& e) {
        fail("a written definition does not read again:", e.message() + "\n" + text);
    }
    return f.SaveToText();
}

void checkDefinition(const QString& input, QStringList& keys)
{
    TFormular f;
    try {
        f.LoadFromText(input);
    } catch (const EParserError&) {
        return;
    }
    for (int p = 0; p < f.PageCount(); ++p) {
        const TPicture& pic = f.Pages(p)->Picture;
        (void)pic.kind();
        (void)pic.FormatTag();
        (void)pic.FileData();
    }
    f.GetInputFieldNames(keys);
    for (const QString& k : std::as_const(keys))
        if (!f.FindTextmark(k))
            fail("an input field name is not found:", k);

    const QString first = f.SaveToText();
    const QString second = roundTrip(first);
    const QString third = roundTrip(second);
    if (third != second)
        fail("the written text changes on a second round trip:", second + "\n----\n" + third);

    if (f.PageCount() > 0 && f.PageCount() < 50) {
        TFormularPage* page = f.Pages(0);
        TTextmark* m = page->Textmarks(page->AddTextmark());
        m->AssignNewName();
        QStringList names;
        f.GetFieldNames(names);
        qsizetype same = 0;
        for (const QString& n : std::as_const(names))
            same += SameFieldName(n, m->Name) ? 1 : 0;
        if (same != 1)
            fail("a new name is not unique:", m->Name);
    }
}

bool readable(const QString& key)
{
    return !key.contains(u'=') && !key.contains(u'\r') && !key.contains(u'\n');
}

void checkInhalt(const QString& input, QStringList keys)
{
    keys << QStringLiteral("Feld1") << QStringLiteral("feld2") << QStringLiteral("Ort");
    const QStringList values = ReadInhaltValues(input, keys);
    if (values.size() != keys.size())
        fail("one value per key expected", input);
    QList<TInhaltRow> rows;
    for (qsizetype i = 0; i < keys.size(); ++i)
        rows.append({keys[i], values[i]});
    const QString written = WriteInhalt(rows);
    const QStringList again = ReadInhaltValues(written, keys);
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (readable(keys[i]) && again[i] != values[i])
            fail("a value does not read back:", keys[i] + "=" + values[i] + " / " + again[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The database hands the texts over as Windows-1252; Latin-1 reaches
    // every character the reader can see.
    const QString input = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList keys;
    checkDefinition(input, keys);
    checkInhalt(input, keys);
    return 0;
}
