// Taking a PDF page as a picture: opening a 50-page PDF in the import
// window until the first page picture is shown, and exporting one A4 page
// as a JPEG at 96 dpi, beside Poppler's bare render of the same page (the
// floor that the export cannot beat).
#include "designer/frmpdfimport.h"
#include "benchqtmain.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <poppler-qt6.h>

namespace {

constexpr int kPages = 50;

// A form-like PDF: lines, boxes and text on every A4 page.
const QString& pdfFile()
{
    static QTemporaryDir dir;
    static const QString name = [] {
        const QString f = dir.path() + "/formulare.pdf";
        QPdfWriter writer(f);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&writer);
        p.setFont(QFont("DejaVu Sans", 9));
        for (int page = 0; page < kPages; ++page) {
            if (page > 0)
                writer.newPage();
            for (int y = 60; y < 800; y += 22) {
                p.drawLine(40, y, 555, y);
                p.drawText(
                    44, y - 6,
                    QStringLiteral("Seite %1: Name, Vorname, Anschrift, Steuernummer, Betrag in Euro").arg(page + 1));
            }
            for (int i = 0; i < 20; ++i)
                p.drawRect(50 + (i % 4) * 125, 90 + (i / 4) * 140, 110, 30);
        }
        return f;
    }();
    return name;
}

void BM_OpenUntilFirstPagePicture(benchmark::State& state)
{
    const QString f = pdfFile();
    for (auto _ : state) {
        TfrmPdfImport dlg;
        dlg.LoadPdf(f);
        while (dlg.RenderedCount() == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        benchmark::DoNotOptimize(dlg.RenderedCount());
    }
}
BENCHMARK(BM_OpenUntilFirstPagePicture)->Unit(benchmark::kMillisecond);

void BM_ExportA4PageAsJpeg(benchmark::State& state)
{
    auto doc = TfrmPdfImport::OpenDocument(pdfFile());
    QByteArray jpeg;
    for (auto _ : state)
        jpeg = TfrmPdfImport::RenderPageAsJpeg(*doc, 0, 96, 80);
    state.counters["bytes"] = double(jpeg.size());
}
BENCHMARK(BM_ExportA4PageAsJpeg)->Unit(benchmark::kMillisecond);

void BM_PopplerBareRenderA4(benchmark::State& state)
{
    auto doc = TfrmPdfImport::OpenDocument(pdfFile());
    for (auto _ : state) {
        std::unique_ptr<Poppler::Page> page = doc->page(0);
        const QImage img = page->renderToImage(96, 96);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_PopplerBareRenderA4)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
