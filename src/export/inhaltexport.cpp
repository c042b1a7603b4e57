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
    m_formular.LoadFromText(formular.Daten());
    m_rows = ReadInhalt(inhalt.Daten(), m_formular);
}

void TInhaltExport::Prepare(TfrxReport& report) const
{
    BuildReport(report, m_formular, m_name, FieldValuesOf(m_rows));
    report.Prepare();
}

void TInhaltExport::ExportToPdf(const QString& fileName, bool paperOnly) const
{
    const auto output = OpenPdfOutput(fileName);
    TfrxReport report;
    Prepare(report);
    WritePdfOutput(*output, m_name, report.PreparedPages(), paperOnly);
}

} // namespace blw
