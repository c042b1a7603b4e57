/*
 * Turns the bytes of a CSV file into a TCsvTable. DecodeCsvText picks the encoding,
 * DetectCsvSeparator picks ';' or ',' from the first non-empty line, and TCsvSplitter cuts the
 * text into records, each a list of fields with a number and, for broken quotes, an error. ReadCsv
 * drops blank records, hands the first remaining one to readHeader for the column names and every
 * later one to readRow, which keeps it as a row or files it under Errors. A faulty header throws
 * ECsvError; a faulty row only skips that row.
 */
#include "csvreader.h"

#include "support/win1252.h"

#include <algorithm>

#include <QFile>
#include <QStringDecoder>

namespace blw {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

bool isLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// One row of the file as it was split, before it is checked against the
// column names.
struct TCsvRecord {
    int Number = 0;
    QStringList Fields;
    QString Error;

    // True for a record of empty strings only, such as the single "" an empty line gives; a field
    // of blanks makes the record not blank.
    bool IsBlank() const
    {
        for (const QString& f : Fields)
            if (!f.isEmpty())
                return false;
        return true;
    }
};

// Splits the text into rows: separators and line breaks count outside
// quotes only; a doubled quote inside quotes is one quote.
class TCsvSplitter {
public:
    TCsvSplitter(const QString& text, QChar separator) : m_text(text), m_separator(separator) { }

    // Fills record with the next record and returns true, or false once the text is used up, so a
    // text ending in a line break yields no empty last record. The number counts every record
    // split, blank ones included, and a quoted value spanning lines keeps one number.
    bool Next(TCsvRecord& record)
    {
        if (m_pos >= m_text.size())
            return false;
        record = TCsvRecord();
        record.Number = ++m_number;
        QString field;
        // FieldStart: nothing of the field read yet; Plain: unquoted text; Quoted: inside quotes;
        // AfterQuote: just past the closing quote. Only a quote at FieldStart opens quoting, so
        // a"b stays a"b.
        enum { FieldStart, Plain, Quoted, AfterQuote } state = FieldStart;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos++];
            if (state == Quoted) {
                if (c == u'"') {
                    // A doubled quote inside quotes adds one quote and consumes the second.
                    if (peek() == u'"') {
                        field += c;
                        ++m_pos;
                    } else {
                        state = AfterQuote;
                    }
                } else if (c == u'\r') {
                    skipLineFeed();
                    field += u'\n';
                } else {
                    field += c;
                }
                continue;
            }
            if (state == FieldStart && c == u'"') {
                state = Quoted;
                continue;
            }
            if (c == m_separator) {
                record.Fields << field;
                field.clear();
                state = FieldStart;
                continue;
            }
            if (isLineEnd(c)) {
                if (c == u'\r')
                    skipLineFeed();
                record.Fields << field;
                return true;
            }
            // Text after a closing quote, as in "ab"c, is still added (the field becomes abc), but
            // the first such case marks the record, and readRow then skips it.
            if (state == AfterQuote && record.Error.isEmpty())
                record.Error = QStringLiteral("Nach dem schließenden Anführungszeichen eines Werts folgt kein "
                                              "Trennzeichen");
            state = Plain;
            field += c;
        }
        // The end was reached inside quotes: the rest of the file became this field, and the
        // record carries the error.
        if (state == Quoted)
            record.Error = QStringLiteral("Das Anführungszeichen eines Werts wird bis zum Ende der Datei nicht "
                                          "geschlossen");
        record.Fields << field;
        return true;
    }

private:
    QChar peek() const { return m_pos < m_text.size() ? m_text[m_pos] : QChar(); }
    void skipLineFeed()
    {
        if (peek() == u'\n')
            ++m_pos;
    }

    // A reference: the text must outlive the splitter, as it does in ReadCsv.
    const QString& m_text;
    QChar m_separator;
    qsizetype m_pos = 0;
    int m_number = 0;
};

QString rowMessage(int number, const QString& text)
{
    return QStringLiteral("Zeile %1: %2.").arg(number).arg(text);
}

void readHeader(TCsvTable& table, const TCsvRecord& record)
{
    // A broken header cannot be skipped like a row, so it stops the whole read.
    if (!record.Error.isEmpty())
        throw ECsvError(rowMessage(record.Number, record.Error));
    for (const QString& field : record.Fields) {
        const QString name = field.trimmed();
        // Duplicates are found through ColumnOf, so case is ignored: "Name" and "name" throw.
        // Empty names are not checked and may repeat.
        if (!name.isEmpty() && table.ColumnOf(name) >= 0)
            throw ECsvError(
                QStringLiteral("Die Spalte \"%1\" steht in der ersten Zeile der CSV-Datei mehr als einmal.").arg(name));
        table.Header << name;
    }
}

void readRow(TCsvTable& table, TCsvRecord&& record)
{
    if (!record.Error.isEmpty()) {
        table.Errors.push_back({record.Number, rowMessage(record.Number, record.Error)});
        return;
    }
    // Example: with a header of four names, a row of three values is reported as "Zeile 5: Die
    // Zeile hat 3 statt 4 Werte." and not kept.
    if (record.Fields.size() != table.Header.size()) {
        table.Errors.push_back({record.Number,
                                rowMessage(record.Number,
                                           QStringLiteral("Die Zeile hat %1 statt %2 Werte")
                                               .arg(record.Fields.size())
                                               .arg(table.Header.size()))});
        return;
    }
    table.Rows.push_back({record.Number, std::move(record.Fields)});
}

} // namespace

int TCsvTable::ColumnOf(const QString& name) const
{
    for (qsizetype i = 0; i < Header.size(); ++i)
        if (Header[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString DecodeCsvText(const QByteArray& bytes, TCsvEncoding* encoding)
{
    TCsvEncoding found = TCsvEncoding::Utf8;
    QString text;
    // After a byte order mark the rest is read as UTF-8 with no fallback to Windows-1252.
    if (bytes.startsWith(kUtf8Bom)) {
        found = TCsvEncoding::Utf8Bom;
        text = QString::fromUtf8(bytes.mid(kUtf8Bom.size()));
    } else {
        // Stateless decoding of the whole array, so hasError covers every byte; any invalid
        // sequence switches the whole text to nvx::FromWin1252. Plain ASCII counts as Utf8.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(bytes);
        if (utf8.hasError()) {
            found = TCsvEncoding::Windows1252;
            text = nvx::FromWin1252(bytes);
        }
    }
    if (encoding)
        *encoding = found;
    return text;
}

QChar DetectCsvSeparator(QStringView text)
{
    qsizetype semicolons = 0, commas = 0;
    bool quoted = false;
    // Quotes toggle the state, so separators inside quoted values are not counted; a doubled quote
    // toggles twice and changes nothing. Counting stops at the first line end outside quotes.
    for (QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (isLineEnd(c))
            break;
        else if (c == u';')
            ++semicolons;
        else if (c == u',')
            ++commas;
    }
    // Ties go to ';': "Name;Ort,PLZ" counts one of each and yields ';'.
    return commas > semicolons ? u',' : u';';
}

TCsvTable ReadCsv(const QByteArray& bytes)
{
    TCsvTable table;
    const QString text = DecodeCsvText(bytes, &table.Encoding);
    // The first row decides the separator; blank rows before it do not count.
    qsizetype start = 0;
    while (start < text.size() && isLineEnd(text[start]))
        ++start;
    table.Separator = DetectCsvSeparator(QStringView(text).mid(start));

    TCsvSplitter splitter(text, table.Separator);
    TCsvRecord record;
    bool haveHeader = false;
    // Blank records are skipped before and after the header; a record with an error is never
    // skipped here, so a lone quote at the end of the file is reported even though its field is
    // empty.
    while (splitter.Next(record)) {
        if (record.IsBlank() && record.Error.isEmpty())
            continue;
        // A first row of nothing but blanks names no column: it is skipped
        // like an empty one (a table written back would lose it anyway).
        if (!haveHeader && record.Error.isEmpty()
            && std::all_of(record.Fields.begin(), record.Fields.end(),
                           [](const QString& f) { return f.trimmed().isEmpty(); }))
            continue;
        if (!haveHeader) {
            readHeader(table, record);
            haveHeader = true;
        } else {
            readRow(table, std::move(record));
        }
    }
    // Only blank lines, or no bytes at all, leave no header.
    if (!haveHeader)
        throw ECsvError(QStringLiteral("Die CSV-Datei enthält keine Zeile mit Spaltennamen."));
    return table;
}

TCsvTable ReadCsvFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ECsvError(QStringLiteral("Die CSV-Datei \"%1\" konnte nicht gelesen werden.").arg(fileName));
    return ReadCsv(file.readAll());
}

} // namespace blw
