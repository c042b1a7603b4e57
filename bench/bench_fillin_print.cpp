// Printing 100 filled copies of a two-page form in one print, beside
// writing the same 200 pages into one PDF file in the same run: the print
// goes to a real print queue (the private CUPS server of the tests, started
// here), through the printer's calibration, each page asking for its paper;
// it is timed until the job is handed to the queue. Each page has a
// scanned background that is printed. Between the runs the queue is given
// time to finish, so that its filters do not weigh on the next run.
#include "benchqtmain.h"
#include "benchscan.h"
#include "benchsummary.h"
#include "benchtiming.h"
#include "fillin/buildreport.h"
#include "report/frxrender.h"
#include "report/preview/frxprint.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <benchmark/benchmark.h>

using namespace blw;

namespace {

constexpr int kCopies = 100;
constexpr int kFields = 30;

struct TQueue {
    QString folder;
    QString name;
    QString out;
};

// Passable for the queue's own user (the server runs as uid 65534 when
// started by root).
QTemporaryDir& tempDir()
{
    static QTemporaryDir dir;
    static const bool passable = QFile::setPermissions(
        dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    (void)passable;
    return dir;
}

// The private print queue, started once; nothing when it cannot start.
const std::optional<TQueue>& queue()
{
    static const std::optional<TQueue> q = []() -> std::optional<TQueue> {
        TQueue q{tempDir().filePath(QStringLiteral("cupsd")), {}, {}};
        QProcess start;
        start.start(QStringLiteral(BLW_SOURCE_DIR "/scripts/cupsd-start"), {q.folder});
        if (!start.waitForFinished(60000) || start.exitCode() != 0) {
            std::fprintf(stderr, "kein CUPS-Server: %s\n", start.readAllStandardError().constData());
            return std::nullopt;
        }
        QFile env(q.folder + QStringLiteral("/cups.env"));
        if (!env.open(QIODevice::ReadOnly | QIODevice::Text))
            return std::nullopt;
        QTextStream in(&env);
        while (!in.atEnd()) {
            const QString line = in.readLine();
            const QString key = line.section(u'=', 0, 0), value = line.section(u'=', 1);
            if (key == QLatin1String("CUPS_SERVER"))
                qputenv("CUPS_SERVER", value.toLocal8Bit());
            else if (key == QLatin1String("BLW_TEST_CUPSQUEUE"))
                q.name = value;
            else if (key == QLatin1String("BLW_TEST_CUPSOUT"))
                q.out = value;
        }
        return q;
    }();
    return q;
}

void stopQueue()
{
    if (queue())
        QProcess::execute(QStringLiteral(BLW_SOURCE_DIR "/scripts/cupsd-stop"), {queue()->folder});
}

// A two-page A4 form with a scanned background on each page and 30 fields
// per page, filled 100 times with other values: 200 prepared pages.
const std::vector<TfrxPreparedPage>& copies()
{
    static const std::vector<TfrxPreparedPage> pages = [] {
        TFormular form;
        for (int p = 0; p < 2; ++p) {
            TFormularPage* page = form.Pages(form.AddPage());
            page->Name = QStringLiteral("Seite %1").arg(p + 1);
            page->Picture = TPicture::FromImageAsJpeg(scannedPage(p), 80);
            page->PrintBackPicture = true;
            for (int i = 0; i < kFields; ++i) {
                TTextmark* m = page->Textmarks(page->AddTextmark());
                m->Name = QStringLiteral("Feld%1").arg(p * kFields + i + 1);
                m->Left = 20 + (i % 3) * 60;
                m->Top = 30 + (i / 3) * 24;
                m->CharCount = 20;
                m->Font.Name = QStringLiteral("DejaVu Sans");
                m->Font.SetSize(10);
            }
        }
        std::vector<TfrxPreparedPage> all;
        for (int copy = 0; copy < kCopies; ++copy) {
            QList<TInhaltRow> rows;
            for (int f = 1; f <= 2 * kFields; ++f)
                rows.append({QStringLiteral("Feld%1").arg(f), QStringLiteral("Kopie %1 Wert %2").arg(copy + 1).arg(f)});
            TfrxReport report;
            BuildReport(report, form, QStringLiteral("Kopie %1").arg(copy + 1), FieldValuesOf(rows));
            report.Prepare();
            all.insert(all.end(), report.PreparedPages().begin(), report.PreparedPages().end());
        }
        return all;
    }();
    return pages;
}

std::vector<int> allPages()
{
    return PageOrder(0, int(copies().size()) - 1);
}

// Waits until the queue has written every job handed to it.
void waitForJobs(int count)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300000
           && int(QDir(queue()->out).entryList({QStringLiteral("job-*.pdf")}, QDir::Files).size()) < count)
        QThread::msleep(200);
}

void BM_PrintCopiesInOneJob(benchmark::State& state)
{
    if (!queue()) {
        state.SkipWithError("kein CUPS-Server");
        return;
    }
    (void)copies();
    static int jobs = 0;
    const nvx::TPrinterCalibration calibration{0.5, -0.3, 1.002, 0.998};
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(queue()->name);
        printer.setFullPage(true);
        printer.setDocName(QStringLiteral("100 Kopien"));
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = processCpuSeconds();
        PrintPages(printer, copies(), allPages(), calibration);
        cpu += processCpuSeconds() - c0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        waitForJobs(++jobs);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    Timing& t = timings()["print"];
    // The fastest run of each side counts, in either clock.
    if (t.wall == 0 || wall / n < t.wall)
        t.wall = wall / n;
    if (t.cpu == 0 || cpu / n < t.cpu)
        t.cpu = cpu / n;
    state.counters["pages"] = double(copies().size());
    // The job as the queue stored it, beside the JPEG bytes of the two
    // backgrounds (one picture object each, however many pages show it).
    QStringList files = QDir(queue()->out).entryList({QStringLiteral("job-*.pdf")}, QDir::Files, QDir::Time);
    if (!files.isEmpty()) {
        const double job = double(QFile(queue()->out + u'/' + files.front()).size());
        const double jpeg = double(copies()[0].Background.FileData().size() + copies()[1].Background.FileData().size());
        state.counters["job_MB"] = job / (1024 * 1024);
        state.counters["jpeg_MB"] = jpeg / (1024 * 1024);
    }
    state.SetLabel("200 pages to the queue");
}

void BM_ExportCopiesToOnePdf(benchmark::State& state)
{
    (void)copies();
    const QString file = tempDir().filePath(QStringLiteral("kopien.pdf"));
    timed(state, "pdf", [&] { TfrxPdfFile(file).Write(QStringLiteral("100 Kopien"), copies(), TfrxTarget::Paper); });
    state.counters["pdf_MB"] = double(QFile(file).size()) / (1024 * 1024);
    state.SetLabel("200 pages into one PDF file");
}

// In turns, four times each, so that a moment of load on the machine does
// not decide; the fastest run of each side counts.
#define BLW_PRINT_ROUND                                                                                                \
    BENCHMARK(BM_ExportCopiesToOnePdf)->Unit(benchmark::kSecond)->Iterations(1);                                       \
    BENCHMARK(BM_PrintCopiesInOneJob)->Unit(benchmark::kSecond)->Iterations(1)
BLW_PRINT_ROUND;
BLW_PRINT_ROUND;
BLW_PRINT_ROUND;
BLW_PRINT_ROUND;

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(
        argc, argv,
        [] {
            auto& t = timings();
            const bool both = t.count("print") && t.count("pdf");
            blw::bench::SummaryRow("100 copies of a 2-page form printed in one job / into one PDF",
                                   both ? t["print"].wall * 1e3 : 0, both ? t["pdf"].wall * 1e3 : 0, "ms", 1.2);
            // The same in the process's CPU time (the queue's own work is
            // the print queue's process).
            blw::bench::SummaryRow("(CPU) 100 copies of a 2-page form printed in one job / into one PDF",
                                   both ? t["print"].cpu * 1e3 : 0, both ? t["pdf"].cpu * 1e3 : 0, "ms", 1.2);
            stopQueue();
        },
        // The queue before the first printer is asked for: the print support
        // reads the server once.
        [] { (void)queue(); });
}
