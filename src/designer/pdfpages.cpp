#include "pdfpages.h"

#include "model/formular.h"
#include "designer/frmpdfimport.h"
#include "designer/frmseite.h"
#include "support/filefolders.h"
#include "support/dialogservice.h"

#include <QFile>
#include <poppler/qt6/poppler-qt6.h>

#include <cmath>
#include <vector>

using blw::TFormular;
using blw::TFormularPage;
using blw::TPicture;

namespace {

struct TPdfPage {
    TPicture Picture;
    int Width = 0;
    int Height = 0;
};

TPdfPage renderPage(Poppler::Document& doc, int index, int quality)
{
    // Straight into the picture: no file on the way.
    TPdfPage page;
    page.Picture = TPicture::FromJpeg(TfrmPdfImport::RenderPageAsJpeg(doc, index, 96, quality));
    const QSizeF points = doc.page(index)->pageSizeF();
    page.Width = int(std::lround(points.width() * 25.4 / 72.0));
    page.Height = int(std::lround(points.height() * 25.4 / 72.0));
    return page;
}

} // namespace

int AddPdfPages(TFormular& formular, const QString& pdfFile, const QList<int>& pages, int quality)
{
    const std::unique_ptr<Poppler::Document> doc = TfrmPdfImport::OpenDocument(pdfFile);
    // Everything is rendered first, so that a failure leaves the form as it was.
    std::vector<TPdfPage> rendered;
    for (int number : pages) {
        if (number < 1 || number > doc->numPages())
            throw nvx::Exception(QStringLiteral("Die Seite %1 der PDF-Datei fehlt.").arg(number));
        rendered.push_back(renderPage(*doc, number - 1, quality));
    }
    const int first = formular.PageCount();
    for (TPdfPage& r : rendered) {
        TFormularPage* page = formular.Pages(formular.AddPage());
        page->Name = QStringLiteral("Seite %1").arg(formular.PageCount());
        page->Picture = std::move(r.Picture);
        page->Width = r.Width;
        page->Height = r.Height;
        page->Orientation = r.Width > r.Height ? blw::poLandscape : blw::poPortrait;
    }
    return first;
}

int ChooseAndAddPdfPages(QWidget* owner, TFormular& formular, int quality)
{
    const QString name = nvx::AskOpenFile(nvx::TFileKind::Pdf, owner, QStringLiteral("PDF Datei öffnen"),
                                          TfrmSeite::PdfFilter(), QStringLiteral("pdf"));
    if (name.isEmpty())
        return -1;
    TfrmPdfImport dlg(owner);
    dlg.setWindowTitle(QStringLiteral("Seiten aus PDF"));
    dlg.setJpegQuality(quality);
    dlg.LoadPdf(name);
    for (int i = 1; i <= dlg.PageCount(); ++i)
        dlg.SelectPage(i);
    if (nvx::DialogService::execDialog(&dlg) != QDialog::Accepted)
        return -1;
    // "Ok" has written the first chosen page for a single picture: not needed here.
    QFile::remove(dlg.FileName());
    QList<int> pages;
    for (int i = 1; i <= dlg.PageCount(); ++i)
        if (dlg.IsPageSelected(i))
            pages << i;
    return AddPdfPages(formular, name, pages, quality);
}
