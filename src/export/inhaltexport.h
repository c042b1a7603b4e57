#pragma once
// A stored filled copy as a PDF file: the same report the fill-in window
// prints, with the backgrounds as in the preview or only those that go on
// paper. The values stay text in the file (searchable, selectable).

#include "fillin/printproblems.h"
#include "model/formular.h"
#include "model/inhalttext.h"
#include "report/frxreport.h"
#include "report/frxrender.h"
#include "support/exception.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace blw {

// The output file cannot be written.
class EExportOutput : public nvx::Exception {
public:
    using nvx::Exception::Exception;
};

// Opens a PDF file for writing; EExportOutput when it cannot be written.
std::unique_ptr<TfrxPdfFile> OpenPdfOutput(const QString& fileName);
// Writes pages to the file opened by OpenPdfOutput (see TfrxPdfFile::Write);
// EExportOutput when that fails.
bool WritePdfOutput(TfrxPdfFile& file, const QString& title, const std::vector<TfrxPreparedPage>& pages, bool paperOnly,
                    const std::function<bool(int page)>& onPage = {});

class TInhaltExport {
public:
    // Loads the copy and its form. Throws EBLWRecordNotFound when one of
    // them is not in the database, EParserError when the form's definition
    // cannot be read.
    explicit TInhaltExport(int inhaltID);

    QString Name() const { return m_name; }
    const TFormular& Formular() const { return m_formular; }

    // Builds and prepares the report of the copy (it refers to this object,
    // which must outlive its preparing). Throws EfrxError when a text cannot
    // be evaluated.
    void Prepare(TfrxReport& report) const;
    // Writes the copy to fileName and returns the fields that do not print
    // as they should (written all the same), one sentence each:
    // EExportOutput when the file cannot be written, EfrxError as Prepare.
    QStringList ExportToPdf(const QString& fileName, bool paperOnly) const;

    // Writes copies one after the other into one file, as ExportToPdf; of
    // several copies each sentence begins with the copy's name.
    static QStringList ExportToPdf(const std::vector<const TInhaltExport*>& copies, const QString& fileName,
                                   bool paperOnly);

private:
    QString m_name;
    TFormular m_formular;
    QList<TInhaltRow> m_rows;
};

} // namespace blw
