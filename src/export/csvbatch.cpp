#include "csvbatch.h"

#include "data/blwrecords.h"
#include "data/inhaltnamen.h"
#include "fillin/buildreport.h"
#include "inhaltexport.h"

#include <algorithm>
#include <optional>

namespace blw {

namespace {

QString withoutLineBreaks(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
}

} // namespace

TCsvBatch::TCsvBatch(int formularID, TCsvTable table) : m_formularID(formularID), m_table(std::move(table))
{
    TBLWFormular formular;
    formular.Load(formularID);
    m_formularName = formular.Bezeichnung();
    m_formular.LoadFromText(formular.Daten());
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
        rows.append({field, column >= 0 ? withoutLineBreaks(row.Values.value(column)) : QString()});
    }
    return rows;
}

TCsvBatchResult TCsvBatch::Run(const TCsvBatchOptions& options, const TCsvBatchProgress& progress)
{
    const bool store = !options.NameColumn.isEmpty();
    const bool pdf = !options.PdfFile.isEmpty();
    const int nameColumn = store ? m_table.ColumnOf(options.NameColumn) : -1;
    if (store && nameColumn < 0)
        throw ECsvError(QStringLiteral("Die CSV-Datei hat keine Spalte \"%1\".").arg(options.NameColumn));
    if (m_table.Rows.empty())
        throw ECsvError(QStringLiteral("Die CSV-Datei enthält keine Zeile mit Werten."));

    std::unique_ptr<TfrxPdfFile> output;
    if (pdf)
        output = OpenPdfOutput(options.PdfFile);
    std::optional<TInhaltNamen> names;
    if (store)
        names.emplace(m_formularID);

    TCsvBatchResult result;
    result.Errors = m_table.Errors;
    // The report is built once; every row only prepares it with its values.
    TFieldValues current;
    TfrxReport report;
    if (pdf)
        BuildReport(report, m_formular, m_formularName, [&current](const QString& name) { return current(name); });
    std::vector<TfrxPreparedPage> pages;

    const int total = int(m_table.Rows.size());
    for (int i = 0; i < total; ++i) {
        if (progress && !progress(i, total)) {
            result.Cancelled = true;
            break;
        }
        const TCsvRow& row = m_table.Rows[i];
        const QList<TInhaltRow> rows = RowsOf(row);
        const std::size_t firstPage = pages.size();
        try {
            if (pdf) {
                current = FieldValuesOf(rows);
                report.Prepare();
                pages.insert(pages.end(), report.PreparedPages().begin(), report.PreparedPages().end());
            }
            if (store) {
                QString base = withoutLineBreaks(row.Values.value(nameColumn)).trimmed();
                if (base.isEmpty())
                    base = QStringLiteral("Zeile %1").arg(row.Number);
                TBLWInhalt copy;
                copy.SetFormularID(m_formularID);
                copy.SetBezeichnung(names->Unique(base));
                copy.SetDaten(WriteInhalt(rows));
                copy.Save();
                names->Add(copy.Bezeichnung());
                ++result.Stored;
            }
            ++result.Done;
        } catch (const nvx::Exception& e) {
            pages.erase(pages.begin() + qsizetype(firstPage), pages.end());
            result.Errors.push_back({row.Number, QStringLiteral("Zeile %1: %2").arg(row.Number).arg(e.message())});
        }
    }
    std::stable_sort(result.Errors.begin(), result.Errors.end(),
                     [](const TCsvRowError& a, const TCsvRowError& b) { return a.Number < b.Number; });

    if (pdf && !result.Cancelled && !pages.empty()) {
        result.PdfWritten = WritePdfOutput(*output, m_formularName, pages, options.PaperOnly,
                                           [&](int) { return !progress || progress(total, total); });
        result.Cancelled = !result.PdfWritten;
    }
    return result;
}

} // namespace blw
