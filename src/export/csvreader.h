#pragma once
// Reading a CSV file of values: the first row names the fields, every
// further row holds the values of one filled copy.

#include "support/exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace blw {

// A file that cannot be read as a table at all (missing, empty, no column
// names, a column named twice).
class ECsvError : public nvx::Exception {
public:
    using nvx::Exception::Exception;
};

enum class TCsvEncoding { Utf8, Utf8Bom, Windows1252 };

// A row of values. Number counts the rows of the file as a spreadsheet
// shows them: the row of column names is row 1, a value with line breaks
// stays one row.
struct TCsvRow {
    int Number = 0;
    QStringList Values;
};

// A row that was skipped, with the message to show ("Zeile 7: ...").
struct TCsvRowError {
    int Number = 0;
    QString Message;
};

struct TCsvTable {
    QChar Separator = u';';
    TCsvEncoding Encoding = TCsvEncoding::Utf8;
    QStringList Header; // column names, blanks around them removed
    std::vector<TCsvRow> Rows; // each with exactly Header.size() values
    std::vector<TCsvRowError> Errors;

    // The column of a field name, compared without regard to case; -1 when
    // no column has that name.
    int ColumnOf(const QString& name) const;
};

// The text of the file's bytes: UTF-8 after a byte order mark, UTF-8 when
// the bytes are valid UTF-8, Windows-1252 otherwise.
QString DecodeCsvText(const QByteArray& bytes, TCsvEncoding* encoding = nullptr);

// ";" or ",": whichever occurs more often outside quotes in the first row;
// ";" when neither does.
QChar DetectCsvSeparator(QStringView text);

// Reads the table. Values keep their text exactly (no blanks removed); line
// breaks inside quoted values become "\n". Rows without any value are
// skipped silently; rows with another number of values than the first row
// and rows whose quotes are broken are skipped and reported in Errors.
// Throws ECsvError when there is no row of column names or a name occurs
// twice.
TCsvTable ReadCsv(const QByteArray& bytes);
// ReadCsv of the file's content; ECsvError when the file cannot be read.
TCsvTable ReadCsvFile(const QString& fileName);

} // namespace blw
