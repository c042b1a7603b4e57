#pragma once
// Printing a report on paper, after the print dialog.

#include "report/frxreport.h"
#include "support/printeroffset.h"
#include <QString>
#include <vector>

class QPrinter;
class QWidget;

namespace blw {

// The pages (0-based, in order) that the print dialog chose of pageCount:
// all, or those of its page range, also of a range the dialog handed on to
// CUPS as the option "page-ranges" (which is taken back from the printer,
// so that the pages are chosen here once). Pages beyond pageCount are left
// out; rangeText says the range as the user gave it ("5-7"), empty for all.
struct TPageChoice {
    std::vector<int> Pages;
    QString RangeText;
};
TPageChoice ChosenPages(QPrinter& printer, int pageCount);

// The print dialog opens on the printer printed on last, while it exists;
// a print on a printer (not into a file) makes it the last one.
void OpenOnLastPrinter(QPrinter& printer);
void RememberPrinter(const QPrinter& printer);

// Prints the pages listed in chosen (0-based) after the print dialog, with
// the printer's copies, everything moved and scaled by calibration, as PDF
// documents written as the PDF export writes them (every picture as its
// own bytes). Into a file (the dialog's "print to file"), as one document
// with every page as it lies. To a print queue, handed to CUPS with the
// dialog's options (TfrxCupsJob): every page asks for its own paper
// (PaperSizeOf), upright, a landscape page turned onto it; as a queue puts
// all pages of a job on one paper, each run of pages on the same paper is
// a job of its own, and the copies of a print on several papers are made
// one after the other. Throws EfrxError when printing cannot start or a
// queue does not take a job, its text saying how much went to the printer.
void PrintPages(QPrinter& printer, const std::vector<TfrxPreparedPage>& pages, const std::vector<int>& chosen,
                const nvx::TPrinterCalibration& calibration = {});

// Prints the prepared pages (preparing first when there are none, a failure
// shown in the default error box) after the print dialog, which offers the
// pages 1 to the page count: each page on paper of its own size and
// orientation, the origin at the paper's top left corner, the background
// only where it is printable, everything moved and scaled by the stored
// calibration of the printer chosen. A range that holds none of the pages prints
// nothing and says so. False when preparing failed, the dialog was
// cancelled or there was nothing to print. Throws EfrxError when printing
// cannot start.
bool PrintReport(TfrxReport& report, QWidget* parent = nullptr);

// As PrintReport, for pages prepared elsewhere (several copies in one
// job), the job named docName.
bool PrintPreparedPages(const std::vector<TfrxPreparedPage>& pages, const QString& docName, QWidget* parent = nullptr);

} // namespace blw
