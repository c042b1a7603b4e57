// Writing and reading a form definition whose page holds a 2 MB JPEG,
// beside a plain hexadecimal encode and decode of the same bytes: the text
// is dominated by the picture, so the format should cost little more than
// the hexadecimal conversion itself.
#include "model/formular.h"
#include "benchsummary.h"
#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <algorithm>
#include <benchmark/benchmark.h>

using namespace blw;

namespace {

// A real JPEG of noise, compressed at full quality, of at least 2 MB.
const QByteArray& jpeg2MB()
{
    static const QByteArray bytes = [] {
        QRandomGenerator rng(4711);
        for (int side = 900;; side += 50) {
            QImage img(side, side, QImage::Format_RGB32);
            for (int y = 0; y < side; ++y) {
                auto* line = reinterpret_cast<quint32*>(img.scanLine(y));
                for (int x = 0; x < side; ++x)
                    line[x] = 0xFF000000u | (rng.generate() & 0xFFFFFF);
            }
            QByteArray out;
            QBuffer buf(&out);
            buf.open(QIODevice::WriteOnly);
            img.save(&buf, "JPG", 100);
            if (out.size() >= 2 * 1024 * 1024)
                return out;
        }
    }();
    return bytes;
}

void fill(TFormular& f)
{
    TFormularPage* page = f.Pages(f.AddPage());
    page->Name = "Seite 1";
    page->Picture = TPicture::FromJpeg(jpeg2MB());
    for (int i = 0; i < 40; ++i) {
        TTextmark* m = page->Textmarks(page->AddTextmark());
        m->Left = 10 + i;
        m->Top = 20 + 5 * i;
        m->CharCount = 10;
        m->Font.Name = "Arial";
        m->Name = QStringLiteral("Feld%1").arg(i + 1);
    }
}

void BM_SaveToText(benchmark::State& state)
{
    TFormular f;
    fill(f);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.SaveToText());
    state.SetBytesProcessed(state.iterations() * jpeg2MB().size());
}

void BM_LoadFromText(benchmark::State& state)
{
    TFormular source;
    fill(source);
    const QString text = source.SaveToText();
    for (auto _ : state) {
        TFormular f;
        f.LoadFromText(text);
        benchmark::DoNotOptimize(f.PageCount());
    }
    state.SetBytesProcessed(state.iterations() * jpeg2MB().size());
}

void BM_SaveAndLoad(benchmark::State& state)
{
    TFormular source;
    fill(source);
    state.counters["jpeg_bytes"] = double(jpeg2MB().size());
    timed(state, "form", [&] {
        const QString text = source.SaveToText();
        TFormular f;
        f.LoadFromText(text);
        benchmark::DoNotOptimize(f.PageCount());
    });
    state.SetBytesProcessed(state.iterations() * jpeg2MB().size());
}

void BM_HexEncode(benchmark::State& state)
{
    const QByteArray& data = jpeg2MB();
    for (auto _ : state)
        benchmark::DoNotOptimize(data.toHex());
    state.SetBytesProcessed(state.iterations() * data.size());
}

void BM_HexDecode(benchmark::State& state)
{
    const QByteArray hex = jpeg2MB().toHex();
    for (auto _ : state)
        benchmark::DoNotOptimize(QByteArray::fromHex(hex));
    state.SetBytesProcessed(state.iterations() * jpeg2MB().size());
}

void BM_HexEncodeAndDecode(benchmark::State& state)
{
    const QByteArray& data = jpeg2MB();
    for (auto _ : state) {
        const QByteArray hex = data.toHex();
        benchmark::DoNotOptimize(QByteArray::fromHex(hex));
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}

// The same with a hand-written table loop, the fastest plain conversion.
void BM_HexTableEncodeAndDecode(benchmark::State& state)
{
    const QByteArray& data = jpeg2MB();
    static const char digits[] = "0123456789ABCDEF";
    qint8 value[256];
    std::fill(std::begin(value), std::end(value), qint8(-1));
    for (int i = 0; i < 16; ++i)
        value[uchar(digits[i])] = qint8(i);
    timed(state, "hex", [&] {
        QByteArray hex(data.size() * 2, Qt::Uninitialized);
        const auto* in = reinterpret_cast<const uchar*>(data.constData());
        char* h = hex.data();
        for (qsizetype i = 0; i < data.size(); ++i) {
            h[2 * i] = digits[in[i] >> 4];
            h[2 * i + 1] = digits[in[i] & 15];
        }
        QByteArray back(data.size(), Qt::Uninitialized);
        char* b = back.data();
        const auto* x = reinterpret_cast<const uchar*>(hex.constData());
        for (qsizetype i = 0; i < back.size(); ++i)
            b[i] = char(value[x[2 * i]] << 4 | value[x[2 * i + 1]]);
        benchmark::DoNotOptimize(back);
    });
    state.SetBytesProcessed(state.iterations() * data.size());
}

} // namespace

BENCHMARK(BM_SaveToText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HexEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HexDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HexEncodeAndDecode)->Unit(benchmark::kMillisecond);
// The comparison twice in turns; the faster run of each side counts. A
// fixed number of iterations, so that each side's figure is the mean of as
// many runs as the other's (the library's trial runs would otherwise count
// as runs of their own).
constexpr int kComparedIterations = 60;
BENCHMARK(BM_SaveAndLoad)->Name("BM_SaveAndLoad_1")->Unit(benchmark::kMillisecond)->Iterations(kComparedIterations);
BENCHMARK(BM_HexTableEncodeAndDecode)
    ->Name("BM_HexTableEncodeAndDecode_1")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kComparedIterations);
BENCHMARK(BM_SaveAndLoad)->Name("BM_SaveAndLoad_2")->Unit(benchmark::kMillisecond)->Iterations(kComparedIterations);
BENCHMARK(BM_HexTableEncodeAndDecode)
    ->Name("BM_HexTableEncodeAndDecode_2")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kComparedIterations);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    blw::bench::SummaryRowOfTimings("form text of a 2.2 MB JPEG form written and read / the table hex loop", "form",
                                    "hex", 1.5);
    return 0;
}
