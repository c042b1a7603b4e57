// Fuzzes the CSV reader. Besides crashes and sanitizer reports it checks:
// - every row read has one value per column and the row numbers rise;
// - a table written back as CSV (every value quoted) reads as the same table.
#include "export/csvreader.h"
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace blw;

namespace {

[[noreturn]] void fail(const char* what, const QByteArray& input)
{
    std::fprintf(stderr, "%s\n%s\n", what, input.constData());
    std::abort();
}

QString quoted(const QString& value)
{
    return u'"' + QString(value).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QByteArray writeBack(const TCsvTable& t)
{
    QString text;
    auto writeRow = [&](const QStringList& values) {
        QStringList cells;
        for (const QString& v : values)
            cells << quoted(v);
        text += cells.join(t.Separator) + QStringLiteral("\r\n");
    };
    writeRow(t.Header);
    for (const TCsvRow& r : t.Rows)
        writeRow(r.Values);
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

void check(const QByteArray& input)
{
    TCsvTable t;
    try {
        t = ReadCsv(input);
    } catch (const ECsvError&) {
        return;
    }
    int last = 0;
    for (const TCsvRow& r : t.Rows) {
        if (r.Values.size() != t.Header.size())
            fail("a row with another number of values than the names", input);
        if (r.Number <= last)
            fail("row numbers do not rise", input);
        last = r.Number;
    }
    // With one column the separator of the written table may be chosen
    // otherwise; every value is quoted, so that changes nothing.
    TCsvTable again;
    try {
        again = ReadCsv(writeBack(t));
    } catch (const ECsvError&) {
        fail("a written table does not read again", input);
    }
    if (again.Header != t.Header || again.Rows.size() != t.Rows.size() || !again.Errors.empty())
        fail("a written table reads as another table", input);
    for (size_t i = 0; i < again.Rows.size(); ++i)
        if (again.Rows[i].Values != t.Rows[i].Values)
            fail("a written row reads as other values", input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    check(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
