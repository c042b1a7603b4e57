#pragma once
// "Seiten aus PDF...": pages of a PDF file as new pages of a form, each
// with the page's picture as background and the page's size.

#include <QList>
#include <QString>

class QWidget;
namespace blw {
class TFormular;
}

// Appends one page to the form per page of the PDF file in pages (numbers
// from 1, in the order given): its picture rendered at 96 pixels per inch
// as a JPEG of the given quality, its width and height the PDF page's in
// whole millimetres, landscape when it is wider than high, named "Seite N"
// by its place in the form. Returns the index of the first new page.
// Throws nvx::Exception with a German message when the file cannot be read
// or a page cannot be rendered; the form is then left as it was.
int AddPdfPages(blw::TFormular& formular, const QString& pdfFile, const QList<int>& pages, int quality);

// Asks for a PDF file and its pages (all chosen at first) and appends
// them. Returns the index of the first new page, -1 when cancelled.
int ChooseAndAddPdfPages(QWidget* owner, blw::TFormular& formular, int quality);
