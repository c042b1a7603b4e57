/*
 * Fills one form from the rows of a CSV table. The constructor loads the form and its input field
 * names, and these are matched to the CSV columns with ColumnOf. Run turns each row into field
 * values and may add the row's pages to one PDF, store the row as a copy of the form, or both. A
 * row that fails loses its pages and warnings and is listed among the errors. All copies are
 * stored in one transaction that is committed only if the run was not cancelled. ExistingCopies
 * works out which rows would get the name of a stored copy, so the caller can choose beforehand
 * between adding, replacing and skipping.
 */
#include "csvbatch.h"

#include "data/blwrecords.h"
#include "data/inhaltnamen.h"
#include "fillin/buildreport.h"
#include "fillin/printproblems.h"
#include "inhaltexport.h"
#include "support/messages.h"

#include <QHash>
#include <algorithm>
#include <optional>

namespace blw {

namespace {

QString withoutLineBreaks(QString text)
{
    // "\r\n" is replaced first, so a Windows line break becomes one space, not two.
    return text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
}

// Why a row was left out, on one line: a refusal of the database with the
// engine's own words, which name the rule that refused it.
QString rowMessage(const nvx::Exception& e)
{
    const auto* detailed = dynamic_cast<const nvx::EDetailedError*>(&e);
    if (!detailed)
        return e.message();
    // The details after the first "\r\r" with whitespace collapsed: "X\r\rY\r\rZ" gives "Y Z";
    // details without that separator give the plain message.
    const QString engine = detailed->details().section(QStringLiteral("\r\r"), 1).simplified();
    return engine.isEmpty() ? e.message() : QStringLiteral("%1 (%2)").arg(e.message(), engine);
}

} // namespace

TCsvBatch::TCsvBatch(int formularID, TCsvTable table) : m_formularID(formularID), m_table(std::move(table))
{
    TBLWFormular formular;
    formular.Load(formularID);
    m_formularName = formular.Bezeichnung();
    m_formular.LoadFromStoredText(formular.Daten());
    // Fills m_inputFields, the list each matching and RowsOf follow in order.
    m_formular.GetInputFieldNames(m_inputFields);
}

QStringList TCsvBatch::MatchedFields() const
{
    QStringList out;
    for (const QString& field : m_inputFields)
        if (m_table.ColumnOf(field) >= 0)
            out << field;
    return out;
}

QStringList TCsvBatch::UnmatchedFields() const
{
    QStringList out;
    for (const QString& field : m_inputFields)
        if (m_table.ColumnOf(field) < 0)
            out << field;
    return out;
}

QStringList TCsvBatch::UnusedColumns() const
{
    QStringList out;
    for (const QString& column : m_table.Header)
        if (std::none_of(m_inputFields.begin(), m_inputFields.end(),
                         [&](const QString& field) { return SameFieldName(field, column); }))
            out << column;
    return out;
}

QList<TInhaltRow> TCsvBatch::RowsOf(const TCsvRow& row) const
{
    QList<TInhaltRow> rows;
    for (const QString& field : m_inputFields) {
        const int column = m_table.ColumnOf(field);
        // An unmatched field, or a row shorter than the header, gives an empty value.
        rows.append({field, column >= 0 ? withoutLineBreaks(row.Values.value(column)) : QString()});
    }
    return rows;
}

int TCsvBatch::nameColumnOf(const QString& nameColumn) const
{
    const int column = m_table.ColumnOf(nameColumn);
    if (column < 0)
        throw ECsvError(QStringLiteral("Die CSV-Datei hat keine Spalte \"%1\".").arg(nameColumn));
    return column;
}

QString TCsvBatch::baseName(const TCsvRow& row, int nameColumn) const
{
    const QString base = withoutLineBreaks(row.Values.value(nameColumn)).trimmed();
    // A blank name cell falls back to a name made from the row number.
    return base.isEmpty() ? QStringLiteral("Zeile %1").arg(row.Number) : base;
}

std::vector<TExistingCopy> TCsvBatch::ExistingCopies(const QString& nameColumn) const
{
    const int column = nameColumnOf(nameColumn);
    // By the name folded to lower case; names that differ only in case
    // share an entry.
    QHash<QString, QList<TBLWInhalt::TCopyName>> stored;
    // Groups stored copies by their name in lower case, so several copies can share one entry.
    for (const TBLWInhalt::TCopyName& copy : TBLWInhalt::CopiesOfFormular(m_formularID))
        stored[copy.Bezeichnung.toLower()].append(copy);
    std::vector<TExistingCopy> existing;
    TInhaltNamen fresh; // the names as a form without copies gives them
    for (const TCsvRow& row : m_table.Rows) {
        // Each name is added once used, so a later row with the same base name goes through Unique
        // against the earlier ones.
        const QString name = fresh.Unique(baseName(row, column));
        fresh.Add(name);
        const auto it = stored.constFind(name.toLower());
        if (it == stored.constEnd())
            continue;
        // The copy written alike, else the first.
        TBLWInhalt::TCopyName copy = it->first();
        // The last copy whose name matches exactly wins; with no exact match the first of the
        // group stays.
        for (const TBLWInhalt::TCopyName& other : *it)
            if (other.Bezeichnung == name)
                copy = other;
        existing.push_back({row.Number, copy.Bezeichnung, copy.ID});
    }
    return existing;
}

QString ExistingNamesToEndOfSentence(const std::vector<TExistingCopy>& existing)
{
    // Names at most five copies in quotes; more end with ", ..." instead of a period, and an empty
    // list gives only ".".
    constexpr std::size_t kNamed = 5;
    QStringList names;
    for (std::size_t i = 0; i < existing.size() && i < kNamed; ++i)
        names << QStringLiteral("„%1“").arg(existing[i].Name);
    if (existing.size() > kNamed)
        return names.join(QStringLiteral(", ")) + QStringLiteral(", ...");
    return names.join(QStringLiteral(", ")) + QLatin1Char('.');
}

TCsvBatchResult TCsvBatch::Run(const TCsvBatchOptions& options, const TCsvBatchProgress& progress)
{
    // Storing needs a name column and PDF output needs a file name; a missing name column throws
    // before anything is opened or written.
    const bool store = !options.NameColumn.isEmpty();
    const bool pdf = !options.PdfFile.isEmpty();
    const int nameColumn = store ? nameColumnOf(options.NameColumn) : -1;
    if (m_table.Rows.empty())
        throw ECsvError(QStringLiteral("Die CSV-Datei enthält keine Zeile mit Werten."));

    std::unique_ptr<TfrxPdfFile> output;
    if (pdf)
        output = OpenPdfOutput(options.PdfFile);
    // Everything is stored in one transaction, committed at the very end.
    std::optional<TBLWBatchTransaction> batch;
    std::optional<TInhaltNamen> names;
    QHash<int, TExistingCopy> existing; // by row number
    if (store) {
        batch.emplace();
        names.emplace(m_formularID);
        // With Add, nothing is looked up, so every row makes a new copy.
        if (options.Existing != TExistingCopies::Add)
            for (const TExistingCopy& copy : ExistingCopies(options.NameColumn))
                existing.insert(copy.Number, copy);
    }

    TCsvBatchResult result;
    // Errors found while reading the table are reported alongside the row errors.
    result.Errors = m_table.Errors;
    // The report is built once; every row only prepares it with its values.
    TFieldValues current;
    TfrxReport report;
    if (pdf)
        BuildReport(report, m_formular, m_formularName, [&current](const QString& name) { return current(name); });
    std::vector<TfrxPreparedPage> pages;

    const int total = int(m_table.Rows.size());
    for (int i = 0; i < total; ++i) {
        // The progress callback returning false cancels the run before row i.
        if (progress && !progress(i, total)) {
            result.Cancelled = true;
            break;
        }
        const TCsvRow& row = m_table.Rows[i];
        const QList<TInhaltRow> rows = RowsOf(row);
        // Where this row's pages start, so a failure can remove them.
        const std::size_t firstPage = pages.size();
        try {
            if (pdf) {
                current = FieldValuesOf(rows);
                report.Prepare();
                // Pages from every row are gathered into one document.
                pages.insert(pages.end(), report.PreparedPages().begin(), report.PreparedPages().end());
                for (const TFieldProblem& p : FieldProblems(m_formular, report.Problems()))
                    result.Warnings.push_back(
                        {row.Number, QStringLiteral("Zeile %1: %2").arg(row.Number).arg(p.Message)});
            }
            if (store) {
                const auto found = existing.constFind(row.Number);
                if (found == existing.constEnd()) {
                    TBLWInhalt copy;
                    copy.SetFormularID(m_formularID);
                    copy.SetBezeichnung(names->Unique(baseName(row, nameColumn)));
                    copy.SetDaten(WriteInhalt(rows));
                    copy.Save();
                    names->Add(copy.Bezeichnung());
                    ++result.Stored;
                } else if (options.Existing == TExistingCopies::Replace) {
                    TBLWInhalt copy;
                    copy.Load(found->InhaltID);
                    copy.SetDaten(WriteInhalt(rows));
                    copy.Save();
                    ++result.Stored;
                    ++result.Replaced;
                } else {
                    ++result.ExistingSkipped;
                }
            }
            ++result.Done;
        } catch (const nvx::Exception& e) {
            // A failing row leaves no pages and no warnings behind, only its error.
            pages.erase(pages.begin() + qsizetype(firstPage), pages.end());
            while (!result.Warnings.empty() && result.Warnings.back().Number == row.Number)
                result.Warnings.pop_back();
            result.Errors.push_back({row.Number, QStringLiteral("Zeile %1: %2").arg(row.Number).arg(rowMessage(e))});
        }
    }
    // Table errors and row errors end up in row order; the sort is stable, so one row's messages
    // keep their order.
    std::stable_sort(result.Errors.begin(), result.Errors.end(),
                     [](const TCsvRowError& a, const TCsvRowError& b) { return a.Number < b.Number; });

    if (pdf && !result.Cancelled && !pages.empty()) {
        // The progress callback is called again with total, total while the PDF is written;
        // returning false stops the writing, and the run counts as cancelled.
        result.PdfWritten = WritePdfOutput(*output, m_formularName, pages, options.PaperOnly,
                                           [&](int) { return !progress || progress(total, total); });
        result.Cancelled = !result.PdfWritten;
    }
    // Only a run that was not cancelled commits; otherwise Stored and Replaced report zero, while
    // Done keeps the number of rows handled.
    if (batch && !result.Cancelled) {
        batch->Commit();
    } else {
        // Nothing of a stopped run is stored.
        result.Stored = 0;
        result.Replaced = 0;
    }
    return result;
}

} // namespace blw
