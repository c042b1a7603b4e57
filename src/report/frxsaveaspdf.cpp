/*
 * Writes prepared report pages to a PDF file the user picks: SaveReportAsPdf prepares the report
 * only when it has no prepared pages yet, then hands them to SavePagesAsPdf, which asks about
 * unprinted backgrounds, asks for the file and writes it.
 */
#include "frxsaveaspdf.h"
#include "frxrender.h"

#include "support/filefolders.h"
#include "support/dialogservice.h"
#include "support/messages.h"
#include <algorithm>

namespace blw {

bool HasUnprintedBackground(const TfrxReport& report)
{
    for (int i = 0; i < report.PageCount(); ++i) {
        const TfrxReportPage* page = report.Pages(i);
        // An empty picture looks the same in the preview and on paper, so only a shown picture
        // that is not printed counts.
        if (!page->BackPicture.IsEmpty() && page->BackPictureVisible && !page->BackPicturePrintable)
            return true;
    }
    return false;
}

bool SaveReportAsPdf(TfrxReport& report, QWidget* parent)
{
    if (report.PreparedPages().empty())
        report.Prepare();
    return SavePagesAsPdf(report.PreparedPages(), report.ReportName, parent);
}

bool SavePagesAsPdf(const std::vector<TfrxPreparedPage>& pages, const QString& title, QWidget* parent)
{
    bool printableOnly = false;
    const bool unprinted = std::any_of(pages.begin(), pages.end(), [](const TfrxPreparedPage& page) {
        return !page.Background.IsEmpty() && page.BackgroundVisible && !page.BackgroundPrintable;
    });
    if (unprinted) {
        const int answer = nvx::AskYesNoCancel(
            QStringLiteral("Einige Hintergründe werden nicht mitgedruckt. Sollen sie in der PDF-Datei trotzdem "
                           "erscheinen, wie in der Vorschau?\r\r\"Nein\" speichert genau das, was auf das Papier "
                           "gedruckt würde."));
        if (answer == nvx::mrCancel)
            return false;
        // "No" writes the file as it would be on paper; "Yes" keeps the preview's look.
        printableOnly = answer == nvx::mrNo;
    }
    QString proposed = title.isEmpty() ? QStringLiteral("Formular") : title;
    // A "/" would read as a folder in the proposed name: "Rechnung 3/2009" becomes "Rechnung
    // 3-2009.pdf", while the title written into the file keeps it.
    proposed.replace(QLatin1Char('/'), QLatin1Char('-'));
    const QString file = nvx::AskSaveFile(nvx::TFileKind::PdfOutput, parent, QStringLiteral("Als PDF speichern"),
                                          proposed + QStringLiteral(".pdf"), QStringLiteral("PDF-Dateien (*.pdf)"),
                                          QStringLiteral("pdf"));
    if (file.isEmpty())
        return false;
    TfrxPdfFile(file).Write(title, pages, printableOnly ? TfrxTarget::Paper : TfrxTarget::Screen);
    return true;
}

} // namespace blw
