// A filled 10-page form with a scanned background per page (A4 at
// 300 dpi) and 30 fields per page: building its report from the form and
// writing it to PDF, beside the report layer's bare export of the same
// pages (the report built once, only prepared and written), so that the
// difference is the cost of building the report from the form.
#include "fillin/buildreport.h"
#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include "benchqtmain.h"
#include "benchscan.h"
#include <benchmark/benchmark.h>

using namespace blw;

namespace {

constexpr int kPages = 10;
constexpr int kFields = 30;

// The form and its filled values, made once.
struct FilledForm {
    TFormular form;
    QList<TInhaltRow> rows;

    FilledForm()
    {
        TFontDesc font;
        font.Name = "DejaVu Sans";
        font.SetSize(10);
        font.Color = clBlack;
        for (int p = 0; p < kPages; ++p) {
            TFormularPage* page = form.Pages(form.AddPage());
            page->Name = QStringLiteral("Seite %1").arg(p + 1);
            page->Picture = TPicture::FromImageAsJpeg(scannedPage(p + 1, 2), 80);
            for (int i = 0; i < kFields; ++i) {
                TTextmark* m = page->Textmarks(page->AddTextmark());
                const int n = p * kFields + i + 1;
                m->Name = QStringLiteral("Feld %1").arg(n);
                m->Font = font;
                m->Left = i % 3 == 0 ? 20 : i % 3 == 1 ? 190 : 105;
                m->Alignment = i % 3 == 0 ? taLeftJustify : i % 3 == 1 ? taRightJustify : taCenter;
                m->Top = 20 + 8 * i;
                if (n % 5 == 0) {
                    m->CharSpacing = 5;
                    m->CharCount = 10;
                }
                if (n % 3 == 0)
                    m->Format = "#,##0.00";
                rows.append(
                    {m->Name,
                     n % 3 == 0 ? QStringLiteral("%1,%2").arg(n * 17).arg(n % 100) : QStringLiteral("Wert %1").arg(n)});
            }
        }
    }
};

const FilledForm& filledForm()
{
    static const FilledForm f;
    return f;
}

void BM_BuildReportAndExport(benchmark::State& state)
{
    const FilledForm& f = filledForm();
    QTemporaryDir dir;
    const QString file = dir.filePath("kopie.pdf");
    for (auto _ : state) {
        TfrxReport report;
        BuildReport(report, f.form, "Kopie", FieldValuesOf(f.rows));
        report.Prepare();
        report.ExportToPDF(file, true);
    }
    state.counters["pdf_MB"] = double(QFileInfo(file).size()) / (1024 * 1024);
    state.counters["peak_RSS_MB"] = double(peakRssMB());
    state.SetLabel("10 pages, 300 dpi backgrounds: build, prepare, write");
}
BENCHMARK(BM_BuildReportAndExport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareExport(benchmark::State& state)
{
    const FilledForm& f = filledForm();
    QTemporaryDir dir;
    const QString file = dir.filePath("bare.pdf");
    TfrxReport report;
    BuildReport(report, f.form, "Kopie", FieldValuesOf(f.rows));
    for (auto _ : state) {
        report.Prepare();
        report.ExportToPDF(file, true);
    }
    state.SetLabel("the same pages: prepare, write");
}
BENCHMARK(BM_BareExport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BuildReportOnly(benchmark::State& state)
{
    const FilledForm& f = filledForm();
    TfrxReport report;
    for (auto _ : state) {
        BuildReport(report, f.form, "Kopie", FieldValuesOf(f.rows));
        benchmark::DoNotOptimize(report.PageCount());
    }
    state.SetLabel("building the report from the form alone");
}
BENCHMARK(BM_BuildReportOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
