#include "frxprint.h"
#include "report/frxrender.h"
#include "support/dialogservice.h"
#include "support/messages.h"
#include "support/printeroffset.h"
#include <QPrinter>
#include <algorithm>

namespace blw {

bool PrintReport(TfrxReport& report, QWidget* parent)
{
    if (report.PreparedPages().empty() && !nvx::HandleExceptions([&] { report.Prepare(); }))
        return false;
    if (report.PreparedPages().empty())
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(report.ReportName.isEmpty() ? QStringLiteral("Bericht") : report.ReportName);
    printer.setPageLayout(PaperLayout(report.PreparedPages().front()));
    printer.setFromTo(0, 0);
    if (!nvx::DialogService::execPrintDialog(&printer, parent))
        return false;
    printer.setFullPage(true);

    int first = 0;
    int last = int(report.PreparedPages().size()) - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(first, printer.fromPage() - 1);
        last = std::min(last, std::max(printer.toPage(), printer.fromPage()) - 1);
        if (first > last)
            return false;
    }
    // Printers that cannot make copies themselves get the pages again.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    PaintPages(printer, report.PreparedPages(), first, last, TfrxTarget::Paper, copies,
               nvx::ReadPrinterOffset(printer.printerName()).Millimetres());
    return true;
}

} // namespace blw
