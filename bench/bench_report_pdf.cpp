// Building, preparing and writing a 50-page report to PDF: 40 text objects
// per page (values from the callback, a third of them with a number
// format) and an A4 background picture (a JPEG of a scanned page at
// 150 dpi) on every page. Once with one picture shared by all pages (a
// form whose pages look alike, or a copy printed many times), once with a
// picture of its own on every page, and once without pictures (the cost of
// the texts alone). Beside them the baseline of any PDF written through
// Qt: decoding every page's JPEG and compressing it again as Qt's PDF
// writer does. Peak memory is the process's maximum resident size after
// the run.
#include "report/frxreport.h"
#include "benchqtmain.h"
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include "benchscan.h"
#include <benchmark/benchmark.h>

using namespace blw;

namespace {

constexpr int kPages = 50;
constexpr int kObjects = 40;

const TPicture& sharedPicture()
{
    static const TPicture picture = TPicture::FromImageAsJpeg(scannedPage(0), 80);
    return picture;
}

const std::vector<TPicture>& ownPictures()
{
    static const std::vector<TPicture> pictures = [] {
        std::vector<TPicture> v;
        for (int i = 0; i < kPages; ++i)
            v.push_back(TPicture::FromImageAsJpeg(scannedPage(i + 1), 80));
        return v;
    }();
    return pictures;
}

std::optional<TfrxValue> value(const QString& name)
{
    if (!name.startsWith("Feld"))
        return std::nullopt;
    const int n = name.mid(4).toInt();
    if (n % 3 == 0)
        return TfrxValue(QStringLiteral("%1,%2").arg(n * 17).arg(n % 100));
    return TfrxValue(QStringLiteral("Wert %1 für das Feld").arg(n));
}

enum Pictures { NoPicture, SharedPicture, OwnPictures };

// The report as the fill-in window builds it from a form.
void build(TfrxReport& report, Pictures pictures)
{
    report.Clear();
    report.ReportName = "Benchmark";
    report.OnGetValue = value;
    TFontDesc font;
    font.Name = "DejaVu Sans";
    font.SetSize(10);
    font.Color = clBlack;
    for (int p = 0; p < kPages; ++p) {
        TfrxReportPage* page = report.AddPage();
        page->SetName(QStringLiteral("Page%1").arg(p + 1));
        page->SetPaperSize(DMPAPER_USER);
        page->Orientation = poPortrait;
        page->PaperWidth = 210;
        page->PaperHeight = 297;
        if (pictures == SharedPicture)
            page->BackPicture = sharedPicture();
        else if (pictures == OwnPictures)
            page->BackPicture = ownPictures()[p];
        page->BackPictureVisible = true;
        page->BackPicturePrintable = true;
        for (int i = 0; i < kObjects; ++i) {
            const int n = p * kObjects + i + 1;
            TfrxMemoView* m = page->AddMemo();
            m->SetName(QStringLiteral("Feld%1").arg(n));
            m->Font = font;
            m->GapX = 0;
            m->GapY = 0;
            m->WordWrap = false;
            m->VAlign = vaTop;
            if (n % 3 == 0) {
                m->DisplayFormat = {fkNumeric, "#,##0.00"};
                m->HideZeros = true;
            }
            m->Text = QStringLiteral("[Feld%1]").arg(n);
            m->Top = (20 + 6 * i) * fr1mm;
            m->Height = m->CalcHeight();
            m->Width = m->CalcWidth();
            m->AutoWidth = true;
            const int align = i % 3;
            m->HAlign = align == 0 ? haLeft : align == 1 ? haRight : haCenter;
            const double anchor = (align == 0 ? 20 : align == 1 ? 190 : 105) * fr1mm;
            m->Left = align == 0 ? anchor : align == 1 ? anchor - m->Width : anchor - m->Width / 2;
        }
    }
}

void BM_ReportToPdf(benchmark::State& state)
{
    const auto pictures = Pictures(state.range(0));
    pictures == SharedPicture ? (void)sharedPicture() : (void)ownPictures();
    QTemporaryDir dir;
    const QString file = dir.filePath("bench.pdf");
    qint64 size = 0;
    for (auto _ : state) {
        TfrxReport report;
        build(report, pictures);
        report.Prepare();
        report.ExportToPDF(file, true);
        size = QFileInfo(file).size();
    }
    state.counters["pdf_MB"] = double(size) / (1024 * 1024);
    state.counters["peak_RSS_MB"] = double(peakRssMB());
    state.SetLabel(pictures == SharedPicture     ? "one picture for all pages"
                       : pictures == OwnPictures ? "a picture per page"
                                                 : "no pictures");
}
BENCHMARK(BM_ReportToPdf)
    ->Arg(SharedPicture)
    ->Arg(OwnPictures)
    ->Arg(NoPicture)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// What a picture per page costs any PDF written through Qt: decode the
// JPEG, compress it again at Qt's quality of 94.
void BM_PicturesBaseline(benchmark::State& state)
{
    (void)ownPictures();
    for (auto _ : state) {
        for (const TPicture& picture : ownPictures()) {
            const QImage image = QImage::fromData(picture.FileData(), "JPG");
            QByteArray out;
            QBuffer buf(&out);
            buf.open(QIODevice::WriteOnly);
            QImageWriter writer(&buf, "jpeg");
            writer.setQuality(94);
            writer.write(image);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetLabel("decode and re-encode 50 pictures");
}
BENCHMARK(BM_PicturesBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
