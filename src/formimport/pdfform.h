#pragma once
// Pages of a PDF file as pages of a form: each page's picture as background
// with the page's size, and the page's text fields and check boxes as marks.

#include "formimport/boxmarks.h"
#include "formimport/pdffields.h"
#include "model/formular.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <memory>

namespace Poppler {
class Document;
}

namespace blw {

// The longest side of a JPEG picture.
constexpr int kMaxPictureSide = 65500;

// Opens a PDF file for rendering. Throws nvx::Exception with a German
// message for a file that is no readable PDF, is protected by a password or
// has no page.
std::unique_ptr<Poppler::Document> OpenPdfDocument(const QString& fileName);

// The size in pixels of a page of that many points at dpi; empty when the
// picture would exceed TPicture::MaxPixels or kMaxPictureSide.
QSize PdfPagePixels(const QSizeF& pagePoints, double dpi);

// Renders page index (from 0) at dpi as a JPEG of the given quality. Throws
// nvx::Exception with a German message for a page whose picture would be
// larger than PdfPagePixels allows.
QByteArray RenderPdfPageAsJpeg(Poppler::Document& doc, int index, double dpi, int quality);

// What to do with the fields of the pages.
struct TPdfFieldImport {
    // The font of the marks: its face where the field names none of the
    // standard ones; the size comes from the field.
    TFontDesc Font;
    // Out: what the user should know, such as comb boxes whose pitch is not
    // whole millimetres.
    QStringList Warnings;
    // Out: the number of marks made.
    int MarkCount = 0;
};

// Appends one page to the form per page of the PDF file in pages (numbers
// from 1, in the order given): its picture rendered at 96 pixels per inch
// as a JPEG of the given quality, its width and height the PDF page's in
// whole millimetres, landscape when it is wider than high, named "Seite N"
// by its place in the form. With fields, every text field and check box
// widget of a page becomes a mark of that page (MarksFromWidgets), and
// pages with fields are rendered without the fields' own appearances, so
// that values filled in the PDF do not show in the background.
// Returns the index of the first new page. Throws nvx::Exception with a
// German message when the file cannot be read or a page cannot be
// rendered; the form is then left as it was.
int AddPdfPages(TFormular& formular, const QString& pdfFile, const QList<int>& pages, int quality,
                TPdfFieldImport* fields = nullptr);

// AddPdfPages with every page of the file.
int AddPdfForm(TFormular& formular, const QString& pdfFile, int quality, TPdfFieldImport* fields = nullptr);

// Adds a mark to the page for each widget: named by the namer's rule from
// the field's full name; text fields aligned by their quadding, comb
// fields as comb marks, check boxes as one centred character. Returns the
// warnings for the user.
QStringList MarksFromWidgets(TFormularPage& page, const TPdfPageWidgets& widgets, const TFontDesc& font,
                             TFieldNamer& namer);

} // namespace blw
