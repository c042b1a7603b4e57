#include "frxprint.h"
#include "frxprintjob.h"
#include "report/frxrender.h"
#include "support/dialogservice.h"
#include "support/messages.h"
#include "support/printeroffset.h"
#include <QPageRanges>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <future>
#include <memory>

namespace blw {

namespace {

const auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(kCupsOptionsKey);

// The CUPS option "page-ranges" ("1-3,5"), taken out of the printer's
// options; empty when there is none.
QString takeCupsPageRanges(QPrinter& printer)
{
    QPrintEngine* engine = printer.printEngine();
    QStringList options = engine->property(kCupsOptions).toStringList();
    QString ranges;
    for (qsizetype i = 0; i + 1 < options.size();) {
        if (options[i] == QLatin1String("page-ranges")) {
            ranges = options[i + 1];
            options.remove(i, 2);
        } else {
            i += 2;
        }
    }
    if (!ranges.isEmpty())
        engine->setProperty(kCupsOptions, options);
    return ranges;
}

// "1-3,5" as ranges; an unreadable part is left out.
QList<QPageRanges::Range> parseRanges(const QString& text)
{
    QList<QPageRanges::Range> out;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList ends = part.split(u'-');
        bool okFrom = false, okTo = false;
        const int from = ends.value(0).trimmed().toInt(&okFrom);
        const int to = ends.size() > 1 ? ends.value(1).trimmed().toInt(&okTo) : from;
        if (okFrom && (ends.size() == 1 || okTo) && ends.size() <= 2 && from > 0 && to >= from)
            out.append({from, to});
    }
    return out;
}

QString rangeText(const QList<QPageRanges::Range>& ranges)
{
    QStringList parts;
    for (const QPageRanges::Range& r : ranges)
        parts << (r.from == r.to ? QString::number(r.from) : QStringLiteral("%1-%2").arg(r.from).arg(r.to));
    return parts.join(u',');
}

// Consecutive pages of order on the same paper (orientation apart).
std::vector<std::vector<int>> paperRuns(const std::vector<TfrxPreparedPage>& pages, const std::vector<int>& order)
{
    std::vector<std::vector<int>> runs;
    for (const int i : order) {
        if (runs.empty() || !PaperSizeOf(pages[runs.back().back()]).isEquivalentTo(PaperSizeOf(pages[i])))
            runs.emplace_back();
        runs.back().push_back(i);
    }
    return runs;
}

} // namespace

void OpenOnLastPrinter(QPrinter& printer)
{
    const QString last = nvx::ReadLastPrinter();
    if (!last.isEmpty() && last != printer.printerName() && QPrinterInfo::availablePrinterNames().contains(last))
        printer.setPrinterName(last);
}

void RememberPrinter(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty())
        nvx::WriteLastPrinter(printer.printerName());
}

void PrintPages(QPrinter& printer, const std::vector<TfrxPreparedPage>& pages, const std::vector<int>& chosen,
                const nvx::TPrinterCalibration& calibration)
{
    if (chosen.empty())
        return;
    // A print queue puts every page of a job on the job's one paper, so
    // pages on other paper go as jobs of their own, in order. Copies of
    // such a print are made here, one after the other, as for printers
    // that cannot make copies themselves.
    const bool queue = printer.outputFormat() == QPrinter::NativeFormat && printer.outputFileName().isEmpty();
    const int copies = std::max(1, printer.copyCount());
    std::vector<int> order = chosen;
    if (copies > 1 && (!queue || paperRuns(pages, chosen).size() > 1)) {
        for (int copy = 1; copy < copies; ++copy)
            order.insert(order.end(), chosen.begin(), chosen.end());
        printer.setCopyCount(1);
    }
    const QString title = printer.docName();
    // Into a file: one document, every page as it lies.
    if (!queue) {
        TfrxPdfFile(printer.outputFileName()).Write(title, pages, order, TfrxTarget::Paper, calibration);
        return;
    }
    // To the queue: each run as a PDF document of its own, on upright
    // paper of the name the printer knows it by.
    const TfrxJobOptions dialog = DialogJobOptions(printer);
    const QString printerName = printer.printerName();
    int sentPages = 0;
    for (const std::vector<int>& run : paperRuns(pages, order)) {
        printer.setPageSize(PaperSizeOf(pages[run.front()]));
        printer.setPageOrientation(QPageLayout::Portrait);
        TfrxJobOptions options = dialog;
        options.emplace_back("media", printer.pageLayout().pageSize().key().toUtf8());
        try {
            // The queue makes the job ready while the document is drawn; the
            // document then goes to it as it is written. A job whose
            // document fails is cancelled when it is dropped.
            std::future<std::unique_ptr<TfrxCupsJob>> making = std::async(
                std::launch::async, [&] { return std::make_unique<TfrxCupsJob>(printerName, title, options); });
            std::unique_ptr<TfrxCupsJob> job;
            WritePdfDocument(
                [&]() -> QIODevice& {
                    job = making.get();
                    return job->Document();
                },
                title, pages, run, TfrxTarget::Paper, calibration, TfrxFeed::Upright);
            job->Finish();
        } catch (const EfrxError& e) {
            throw EfrxError(e.message()
                            + (sentPages == 0 ? QStringLiteral(" Es wurde nichts gedruckt.")
                                              : QStringLiteral(" Nur die ersten %1 Seiten sind an den Drucker "
                                                               "gegangen.")
                                                    .arg(sentPages)));
        }
        sentPages += int(run.size());
    }
}

TPageChoice ChosenPages(QPrinter& printer, int pageCount)
{
    QList<QPageRanges::Range> ranges;
    const QString cupsRanges = takeCupsPageRanges(printer);
    if (!cupsRanges.isEmpty())
        ranges = parseRanges(cupsRanges);
    else if (printer.printRange() == QPrinter::PageRange && !printer.pageRanges().isEmpty())
        ranges = printer.pageRanges().toRangeList();
    else if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0)
        ranges.append({printer.fromPage(), std::max(printer.fromPage(), printer.toPage())});

    TPageChoice choice;
    if (ranges.isEmpty()) {
        for (int i = 0; i < pageCount; ++i)
            choice.Pages.push_back(i);
        return choice;
    }
    choice.RangeText = cupsRanges.isEmpty() ? rangeText(ranges) : cupsRanges;
    for (const QPageRanges::Range& r : ranges)
        for (int page = r.from; page <= std::min(r.to, pageCount); ++page)
            choice.Pages.push_back(page - 1);
    return choice;
}

bool PrintReport(TfrxReport& report, QWidget* parent)
{
    if (report.PreparedPages().empty() && !nvx::HandleExceptions([&] { report.Prepare(); }))
        return false;
    return PrintPreparedPages(report.PreparedPages(), report.ReportName, parent);
}

bool PrintPreparedPages(const std::vector<TfrxPreparedPage>& pages, const QString& docName, QWidget* parent)
{
    if (pages.empty())
        return false;
    const int pageCount = int(pages.size());
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(docName.isEmpty() ? QStringLiteral("Bericht") : docName);
    // The dialog shows the first page's paper.
    printer.setPageSize(PaperSizeOf(pages.front()));
    printer.setPageOrientation(IsLandscape(pages.front()) ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setFromTo(0, 0);
    OpenOnLastPrinter(printer);
    if (!nvx::DialogService::execPrintDialog(&printer, parent, pageCount))
        return false;
    printer.setFullPage(true);
    RememberPrinter(printer);

    const TPageChoice choice = ChosenPages(printer, pageCount);
    if (choice.Pages.empty()) {
        nvx::ShowInformation(QStringLiteral("Die Seiten %1 gibt es nicht: der Ausdruck hat %2. Es wurde nichts "
                                            "gedruckt.")
                                 .arg(choice.RangeText,
                                      pageCount == 1 ? QStringLiteral("nur eine Seite")
                                                     : QStringLiteral("die Seiten 1 bis %1").arg(pageCount)));
        return false;
    }
    PrintPages(printer, pages, choice.Pages, nvx::ReadPrinterCalibration(printer.printerName()));
    return true;
}

} // namespace blw
