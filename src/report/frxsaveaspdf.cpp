#include "frxsaveaspdf.h"

#include "support/filefolders.h"
#include "support/dialogservice.h"
#include "support/messages.h"

namespace blw {

bool HasUnprintedBackground(const TfrxReport& report)
{
    for (int i = 0; i < report.PageCount(); ++i) {
        const TfrxReportPage* page = report.Pages(i);
        if (!page->BackPicture.IsEmpty() && page->BackPictureVisible && !page->BackPicturePrintable)
            return true;
    }
    return false;
}

bool SaveReportAsPdf(TfrxReport& report, QWidget* parent)
{
    bool printableOnly = false;
    if (HasUnprintedBackground(report)) {
        const int answer = nvx::AskYesNoCancel(
            QStringLiteral("Einige Hintergründe werden nicht mitgedruckt. Sollen sie in der PDF-Datei trotzdem "
                           "erscheinen, wie in der Vorschau?\r\r\"Nein\" speichert genau das, was auf das Papier "
                           "gedruckt würde."));
        if (answer == nvx::mrCancel)
            return false;
        printableOnly = answer == nvx::mrNo;
    }
    QString proposed = report.ReportName.isEmpty() ? QStringLiteral("Formular") : report.ReportName;
    proposed.replace(QLatin1Char('/'), QLatin1Char('-'));
    const QString file = nvx::AskSaveFile(nvx::TFileKind::PdfOutput, parent, QStringLiteral("Als PDF speichern"),
                                          proposed + QStringLiteral(".pdf"), QStringLiteral("PDF-Dateien (*.pdf)"),
                                          QStringLiteral("pdf"));
    if (file.isEmpty())
        return false;
    report.ExportToPDF(file, printableOnly);
    return true;
}

} // namespace blw
