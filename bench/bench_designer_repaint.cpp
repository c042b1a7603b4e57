// Dragging a mark over an A4 page whose background is a 300-dpi scan
// (2480 x 3508 JPEG): one step moves the mark and repaints the whole
// surface, at 100 % and at 200 % zoom. Beside it, in the same run, the bare
// blit of a prepared pixmap of the same size into an image of the screen's
// format: the floor any repaint of the page has to pay.
#include "benchqtmain.h"
#include "designer/surface/formularworkspace.h"
#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <memory>

using namespace blw;

namespace {

// A scan-like JPEG: grey paper with some structure and noise.
const QByteArray& scanJpeg()
{
    static const QByteArray bytes = [] {
        QImage img(2480, 3508, QImage::Format_RGB32);
        QRandomGenerator rng(1234);
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const int base = (y % 120 < 3 || x % 300 < 3) ? 60 : 235;
                const int v = std::clamp(base + int(rng.bounded(21)) - 10, 0, 255);
                line[x] = qRgb(v, v, v);
            }
        }
        QByteArray out;
        QBuffer buf(&out);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "JPG", 85);
        return out;
    }();
    return bytes;
}

struct Scene {
    TFormular formular;
    TFormularPage* page = nullptr;
    std::unique_ptr<TFormularWorkspace> ws;
    QImage screen;

    explicit Scene(int zoom)
    {
        page = formular.Pages(formular.AddPage());
        page->Picture = TPicture::FromJpeg(scanJpeg());
        for (int i = 0; i < 30; ++i) {
            TTextmark* m = page->Textmarks(page->AddTextmark());
            m->Name = QStringLiteral("Feld%1").arg(i + 1);
            m->Left = 20 + (i % 3) * 60;
            m->Top = 20 + (i / 3) * 25;
            m->CharCount = 10;
            m->CharSpacing = i % 2 ? 5 : 0;
            m->Font.Name = "Arial";
            m->Font.SetSize(12);
        }
        ws = std::make_unique<TFormularWorkspace>();
        ws->SetPixelsPerInch(96);
        ws->SetDesignMode(true);
        ws->SetZoom(zoom);
        ws->SetPage(page);
        ws->move(0, 0);
        ws->show();
        ws->SelectTextmark(4);
        QCoreApplication::processEvents();
        screen = QImage(ws->size(), QImage::Format_RGB32);
        paint(); // the background is scaled here, once for the zoom
    }

    // The whole surface painted as on screen, into an image of the
    // screen's format (what the backing store receives).
    void paint() { ws->render(&screen, QPoint(), QRegion(), QWidget::DrawChildren); }
};

void BM_DragRepaint(benchmark::State& state)
{
    Scene scene(int(state.range(0)));
    TTextmark* mark = scene.page->Textmarks(4);
    int step = 0;
    for (auto _ : state) {
        // One drag step: the mark moves by a millimetre, the whole surface repaints.
        mark->Left = 50 + (step++ % 40);
        scene.paint();
        benchmark::DoNotOptimize(scene.screen.constBits());
    }
    state.SetLabel(QStringLiteral("%1 x %2 px").arg(scene.ws->width()).arg(scene.ws->height()).toStdString());
}
BENCHMARK(BM_DragRepaint)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_BareBlit(benchmark::State& state)
{
    Scene scene(int(state.range(0))); // for the size only
    const QSize size = scene.ws->size();
    const QImage scan = QImage::fromData(scanJpeg(), "JPG");
    const QPixmap prepared = QPixmap::fromImage(scan.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    QImage screen(size, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&screen);
        p.drawPixmap(0, 0, prepared);
        p.end();
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.SetLabel(QStringLiteral("%1 x %2 px").arg(size.width()).arg(size.height()).toStdString());
}
BENCHMARK(BM_BareBlit)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
