#pragma once
// Filling a form with every row of a CSV file: one stored copy per row,
// named from a chosen column, and/or all rows into one PDF file.

#include "csvreader.h"
#include "model/formular.h"
#include "model/inhalttext.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace blw {

// What a run does with a row whose copy exists already under the form (the
// same file run again): see TCsvBatch::ExistingCopies.
enum class TExistingCopies {
    Add, // store it all the same, under a name made unique ("Anna (2)")
    Skip, // store nothing for it (the PDF still shows it)
    Replace, // the existing copy takes the row's values
};

struct TCsvBatchOptions {
    QString PdfFile; // empty: no PDF
    bool PaperOnly = false; // the PDF with only the printed backgrounds
    QString NameColumn; // not empty: store one copy per row, named from this column
    TExistingCopies Existing = TExistingCopies::Add;
};

struct TCsvBatchResult {
    int Done = 0; // rows filled in (stored and/or in the PDF)
    int Stored = 0; // copies stored, new and replaced
    int Replaced = 0; // of them: existing copies that took the row's values
    int ExistingSkipped = 0; // rows not stored because their copy exists
    bool PdfWritten = false;
    bool Cancelled = false;
    // The rows skipped, the reader's and the batch's, by row number.
    std::vector<TCsvRowError> Errors;
    // Rows in the PDF with a field that does not print as it should (a
    // value too long for it, a formula failing on the row's values): one
    // per row and field, "Zeile N: ..." naming the field.
    std::vector<TCsvRowError> Warnings;
};

// A row whose copy is stored already.
struct TExistingCopy {
    int Number = 0; // the row
    QString Name; // the stored copy's name
    int InhaltID = -1;
};

// The names of existing copies for a question or a message, ending the
// sentence: up to five, each in „…“, then "." or, when there are more,
// ", ..." (a sentence ends with one ellipsis, not four dots).
QString ExistingNamesToEndOfSentence(const std::vector<TExistingCopy>& existing);

// Told how many rows are done of how many; returns false to stop. While the
// PDF file is written it is called with done == total.
using TCsvBatchProgress = std::function<bool(int done, int total)>;

class TCsvBatch {
public:
    // Loads the form. Throws EBLWRecordNotFound when it is not in the
    // database, EParserError when its definition cannot be read.
    TCsvBatch(int formularID, TCsvTable table);

    const TFormular& Formular() const { return m_formular; }
    QString FormularName() const { return m_formularName; }
    const TCsvTable& Table() const { return m_table; }

    // The input fields of the form that a column fills, those no column
    // fills, and the columns no field takes (names compared without case).
    QStringList MatchedFields() const;
    QStringList UnmatchedFields() const;
    QStringList UnusedColumns() const;

    // The fill-in rows of a CSV row: every input field with the value of its
    // column (empty without one); line breaks become blanks, as a stored
    // copy holds them.
    QList<TInhaltRow> RowsOf(const TCsvRow& row) const;

    // The rows whose copy is stored already: the name the row gets in a
    // form without copies (see Run) is the name of a stored copy of the
    // form, compared without regard to case. So a file run a second time
    // finds every row it stored the first time. Throws ECsvError when the
    // name column does not exist.
    std::vector<TExistingCopy> ExistingCopies(const QString& nameColumn) const;

    // Runs the batch. All copies are stored in one transaction, each row
    // under a savepoint of its own: a row the database refuses (a character
    // it cannot hold, a rule of the database) is reported by its row number
    // and skipped, in the PDF as well, and nothing of it is stored; the
    // others are committed together at the end, after the PDF file is
    // written. A stop, a failure or the end of the process before that
    // store nothing and write no PDF file. Names are the column's value
    // (blanks around it removed; "Zeile N" when empty) made unique within
    // the form; options.Existing says what happens to the rows of
    // ExistingCopies. Throws ECsvError when the name column does not exist
    // or the file has no rows, EExportOutput when the PDF file cannot be
    // written (before anything is stored when it cannot even be opened).
    TCsvBatchResult Run(const TCsvBatchOptions& options, const TCsvBatchProgress& progress = {});

private:
    int nameColumnOf(const QString& nameColumn) const;
    // The name of a row before it is made unique.
    QString baseName(const TCsvRow& row, int nameColumn) const;

    int m_formularID;
    QString m_formularName;
    TFormular m_formular;
    QStringList m_inputFields;
    TCsvTable m_table;
};

} // namespace blw
