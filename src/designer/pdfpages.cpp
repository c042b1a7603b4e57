/*
 * Lets the user pick a PDF file and appends its pages with their fields to a form through
 * blw::AddPdfPages. ChooseAndAddPdfPages shows TfrmPdfImport with every page preselected and
 * passes on the pages still selected after Ok. ChooseAndAddPdfForm takes every page without a
 * dialog. Both go through AddWithFields, which holds a wait cursor during the import and
 * afterwards shows all collected warnings in one message.
 */
#include "pdfpages.h"

#include "designer/frmpdfimport.h"
#include "designer/frmseite.h"
#include "model/formular.h"
#include "support/dialogservice.h"
#include "support/filefolders.h"

#include <QFile>
#include <QGuiApplication>
#include <poppler-qt6.h>

using blw::TFormular;

namespace {

QString AskPdfFile(QWidget* owner)
{
    return nvx::AskOpenFile(nvx::TFileKind::Pdf, owner, QStringLiteral("PDF Datei öffnen"), TfrmSeite::PdfFilter(),
                            QStringLiteral("pdf"));
}

// Pages and fields; a wait cursor while a long file is rendered.
int AddWithFields(TFormular& formular, const QString& name, const QList<int>& pages, int quality,
                  const blw::TFontDesc& font)
{
    blw::TPdfFieldImport fields;
    fields.Font = font;
    int first = -1;
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard's destructor restores the cursor even when AddPdfPages throws, keeping the
        // override-cursor stack balanced.
        struct Restore {
            ~Restore() { QGuiApplication::restoreOverrideCursor(); }
        } restore;
        first = blw::AddPdfPages(formular, name, pages, quality, &fields);
    }
    // Shown only after the cursor is restored, as one message with a blank line between warnings.
    if (!fields.Warnings.isEmpty())
        nvx::DialogService::showMessage(nvx::TMsgDlgType::mtWarning, nvx::StandardCaption(nvx::TMsgDlgType::mtWarning),
                                        fields.Warnings.join(QStringLiteral("\n\n")), {nvx::TMsgDlgBtn::mbOK},
                                        nvx::TMsgDlgBtn::mbOK);
    return first;
}

} // namespace

int ChooseAndAddPdfPages(QWidget* owner, TFormular& formular, int quality, const blw::TFontDesc& font)
{
    const QString name = AskPdfFile(owner);
    if (name.isEmpty())
        return -1;
    TfrmPdfImport dlg(owner);
    dlg.setWindowTitle(QStringLiteral("Seiten aus PDF"));
    dlg.setJpegQuality(quality);
    dlg.LoadPdf(name);
    // Preselects every page, so pressing Ok without changes imports the whole file.
    for (int i = 1; i <= dlg.PageCount(); ++i)
        dlg.SelectPage(i);
    if (nvx::DialogService::execDialog(&dlg) != QDialog::Accepted)
        return -1;
    // "Ok" has written the first chosen page for a single picture: not needed here.
    QFile::remove(dlg.FileName());
    QList<int> pages;
    // Page numbers are 1-based and collected in ascending order.
    for (int i = 1; i <= dlg.PageCount(); ++i)
        if (dlg.IsPageSelected(i))
            pages << i;
    return AddWithFields(formular, name, pages, quality, font);
}

int ChooseAndAddPdfForm(QWidget* owner, TFormular& formular, int quality, const blw::TFontDesc& font, QString* fileName)
{
    const QString name = AskPdfFile(owner);
    if (name.isEmpty())
        return -1;
    QList<int> pages;
    // The opened document is a temporary used only to count the pages, from 1 to numPages.
    for (int i = 1, count = blw::OpenPdfDocument(name)->numPages(); i <= count; ++i)
        pages << i;
    const int first = AddWithFields(formular, name, pages, quality, font);
    if (fileName)
        *fileName = name;
    return first;
}
