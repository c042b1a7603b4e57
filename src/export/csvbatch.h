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

struct TCsvBatchOptions {
    QString PdfFile; // empty: no PDF
    bool PaperOnly = false; // the PDF with only the printed backgrounds
    QString NameColumn; // not empty: store one copy per row, named from this column
};

struct TCsvBatchResult {
    int Done = 0; // rows filled in (stored and/or in the PDF)
    int Stored = 0; // copies stored
    bool PdfWritten = false;
    bool Cancelled = false;
    // The rows skipped, the reader's and the batch's, by row number.
    std::vector<TCsvRowError> Errors;
};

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

    // Runs the batch. Each stored copy is one transaction: a row the
    // database refuses (a character it cannot hold, a rule of the database)
    // is reported by its row number and skipped, in the PDF as well, and
    // nothing of it is stored. Names are the column's value (blanks around
    // it removed; "Zeile N" when empty) made unique within the form.
    // Throws ECsvError when the name column does not exist or the file has
    // no rows, EExportOutput when the PDF file cannot be written (before
    // anything is stored when it cannot even be opened). On a stop the rows
    // stored so far stay, and no PDF file is written.
    TCsvBatchResult Run(const TCsvBatchOptions& options, const TCsvBatchProgress& progress = {});

private:
    int m_formularID;
    QString m_formularName;
    TFormular m_formular;
    QStringList m_inputFields;
    TCsvTable m_table;
};

} // namespace blw
