/*
 * Writes stored filled copies to PDF. The constructor loads a copy's record, its form's definition
 * and its rows. Prepare builds and prepares the report from them. ExportToPdf prepares each copy
 * in turn, appends its prepared pages to one list and writes them with one call. The two wrappers
 * turn an EfrxError of the PDF file into EExportOutput.
 */
#include "inhaltexport.h"

#include "data/blwrecords.h"
#include "fillin/buildreport.h"
#include "report/frxrender.h"

namespace blw {

std::unique_ptr<TfrxPdfFile> OpenPdfOutput(const QString& fileName)
{
    try {
        return std::make_unique<TfrxPdfFile>(fileName);
    } catch (const EfrxError& e) {
        throw EExportOutput(e.message());
    }
}

bool WritePdfOutput(TfrxPdfFile& file, const QString& title, const std::vector<TfrxPreparedPage>& pages, bool paperOnly,
                    const std::function<bool(int page)>& onPage)
{
    try {
        return file.Write(title, pages, paperOnly ? TfrxTarget::Paper : TfrxTarget::Screen, onPage);
    } catch (const EfrxError& e) {
        throw EExportOutput(e.message());
    }
}

TInhaltExport::TInhaltExport(int inhaltID)
{
    TBLWInhalt inhalt;
    inhalt.Load(inhaltID);
    TBLWFormular formular;
    formular.Load(inhalt.FormularID());
    m_name = inhalt.Bezeichnung();
    m_formular.LoadFromStoredText(formular.Daten());
    m_rows = ReadInhalt(inhalt.Daten(), m_formular);
}

void TInhaltExport::Prepare(TfrxReport& report) const
{
    BuildReport(report, m_formular, m_name, FieldValuesOf(m_rows));
    report.Prepare();
}

QStringList TInhaltExport::ExportToPdf(const QString& fileName, bool paperOnly) const
{
    // One copy goes through the batch path; with a single copy its warnings carry no name prefix.
    return ExportToPdf({this}, fileName, paperOnly);
}

QStringList TInhaltExport::ExportToPdf(const std::vector<const TInhaltExport*>& copies, const QString& fileName,
                                       bool paperOnly)
{
    // Opened before any copy is prepared, so a file that cannot be written fails before the work
    // starts.
    const auto output = OpenPdfOutput(fileName);
    std::vector<TfrxPreparedPage> pages;
    QStringList warnings;
    for (const TInhaltExport* copy : copies) {
        // Each report is local to its loop pass; its pages are copied out before it is destroyed.
        TfrxReport report;
        copy->Prepare(report);
        pages.insert(pages.end(), report.PreparedPages().begin(), report.PreparedPages().end());
        for (const TFieldProblem& p : FieldProblems(copy->Formular(), report.Problems()))
            warnings << (copies.size() == 1 ? p.Message : QStringLiteral("\"%1\": %2").arg(copy->Name(), p.Message));
    }
    // One copy gives its own name as title; three copies give "3 ausgefüllte Formulare".
    const QString title = copies.size() == 1 ? copies.front()->Name()
                                             : QStringLiteral("%1 ausgefüllte Formulare").arg(copies.size());
    // No onPage callback is passed.
    WritePdfOutput(*output, title, pages, paperOnly);
    return warnings;
}

} // namespace blw
