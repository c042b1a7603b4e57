/*
 * Reads and writes the stored text of a filled form copy, one key=value line per field.
 * ReadInhaltValues first collects, in one pass, the first value of each case-folded key, then
 * looks the requested keys up in their order. ReadInhalt takes those keys from the form's input
 * field names and pairs them with the values. WriteInhalt turns rows back into lines, flattening
 * line breaks inside values.
 */
#include "model/inhalttext.h"
#include "model/formular.h"
#include <QHash>

namespace blw {

namespace {

// The value of the first line for every key (case-folded) that has one.
QHash<QString, QString> firstValues(const QString& text)
{
    QHash<QString, QString> values;
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        const QStringView line = QStringView(text).mid(start, end - start);
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0) {
            const QString key = line.left(eq).toString().toCaseFolded();
            // Only the first line of a key counts: a later line with the same key, in any case, is
            // ignored.
            if (!values.contains(key))
                values.insert(key, line.mid(eq + 1).toString());
        }
        // A CR LF pair ends one line: its LF is passed here, so it does not start an empty line.
        if (end < n && text.at(end) == u'\r' && end + 1 < n && text.at(end + 1) == u'\n')
            ++end;
        start = end + 1;
    }
    return values;
}

void appendSingleLine(QString& out, const QString& s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // CR LF gives one blank, not two: "a\r\nb" becomes "a b".
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < s.size() && s.at(i + 1) == u'\n')
                ++i;
            out.append(QLatin1Char(' '));
        } else {
            out.append(c);
        }
    }
}

} // namespace

QStringList ReadInhaltValues(const QString& text, const QStringList& keys)
{
    const QHash<QString, QString> values = firstValues(text);
    QStringList out;
    out.reserve(keys.size());
    for (const QString& key : keys)
        out.append(values.value(key.toCaseFolded()));
    return out;
}

QList<TInhaltRow> ReadInhalt(const QString& text, const TFormular& formular)
{
    QStringList keys;
    formular.GetInputFieldNames(keys);
    const QStringList values = ReadInhaltValues(text, keys);
    QList<TInhaltRow> rows;
    rows.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i)
        rows.append({keys.at(i), values.at(i)});
    return rows;
}

QString WriteInhalt(const QList<TInhaltRow>& rows)
{
    QString out;
    for (const TInhaltRow& row : rows) {
        if (row.Key.contains(u'=') || row.Key.contains(u'\r') || row.Key.contains(u'\n'))
            continue;
        out.append(row.Key);
        out.append(QLatin1Char('='));
        appendSingleLine(out, row.Value);
        out.append(QLatin1StringView("\r\n"));
    }
    return out;
}

} // namespace blw
