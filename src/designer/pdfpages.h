#pragma once
// "Seiten aus PDF...": pages of a PDF file as new pages of a form, each
// with the page's picture as background, the page's size and its fields.

#include "formimport/pdfform.h"

#include <QList>
#include <QString>

class QWidget;

// Asks for a PDF file and its pages (all chosen at first) and appends
// them with their fields as marks in the given font; tells the user what
// did not fit (comb boxes off whole millimetres). Returns the index of the
// first new page, -1 when cancelled.
int ChooseAndAddPdfPages(QWidget* owner, blw::TFormular& formular, int quality, const blw::TFontDesc& font);

// Asks for a PDF file and appends all of its pages with their fields, as
// ChooseAndAddPdfPages without the choice of pages; fileName receives the
// file's name. Returns the index of the first new page, -1 when cancelled.
int ChooseAndAddPdfForm(QWidget* owner, blw::TFormular& formular, int quality, const blw::TFontDesc& font,
                        QString* fileName = nullptr);
