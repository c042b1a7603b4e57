#pragma once
#include "frxreport.h"
#include "support/printeroffset.h"
#include <QImage>
#include <QPageLayout>
#include <QSaveFile>
#include <functional>

class QIODevice;
class QPainter;
class QPagedPaintDevice;
class QPdfWriter;

namespace blw {

class TfrxPdfPictures;

// Where a page's background is drawn: the preview shows it when visible,
// paper gets it only when it is printable as well.
enum class TfrxTarget { Screen, Paper };

bool ShowsBackground(const TfrxPreparedPage& page, TfrxTarget target);

// The decoded picture, without keeping the decoded image in the picture.
QImage DecodePicture(const TPicture& picture);
// Decodes into image, reusing its memory when size and format agree; a
// null image and false when the picture shows nothing.
bool DecodePictureInto(const TPicture& picture, QImage& image);

// Draws a prepared page with the paper's top left corner at the painter's
// origin. scale is device pixels per report unit (the device's resolution
// divided by 96 for real size); fonts follow the same scale. The background,
// when not null, is stretched over the whole paper.
void RenderPreparedPage(QPainter& painter, const TfrxPreparedPage& page, double scale, const QImage& background);

// A page drawn into an image at zoom (1.0 = 96 pixels per inch) on white.
QImage RenderPageImage(const TfrxPreparedPage& page, double zoom, TfrxTarget target);

// The paper a page asks for, upright (width at most height): a standard size
// (A3, A4, A5, A6, ISO and JIS B5, Letter, Legal) by its name when the page
// lies within 1 mm of it in either orientation, so that a printer can
// match it to the paper it holds; any other size as a custom size of the
// page's millimetres.
QPageSize PaperSizeOf(const TfrxPreparedPage& page);
// Whether the page lies across its paper: wider than high, or square and
// landscape.
bool IsLandscape(const TfrxPreparedPage& page);

// The paper of a page for a PDF writer: its paper size in the page's
// orientation, full-page mode, margins 0.
QPageLayout PaperLayout(const TfrxPreparedPage& page);

// How pages go onto the device's paper: as they lie (a PDF file: landscape
// pages are landscape pages), or always upright, a landscape page turned a
// quarter to the left onto upright paper of its size (a printer, whose
// paper is fed upright: so no page depends on how the driver turns it).
enum class TfrxFeed { AsThePageLies, Upright };

// Paints the pages listed in order (0-based; a page may come again, as for
// copies) onto a paged device, each on paper of its own size, everything
// moved and scaled by calibration (that of a printer; the paper's axes, also
// under a page turned onto it). The device must not be
// active. onPage, when set, is called with the index of every page drawn;
// when it returns false no further page is drawn. With pictures (a PDF
// writer's device) the backgrounds are drawn as their stand-ins, to be put
// in place once the document is written. Throws EfrxError when the device
// cannot be painted on or a page is not in pages.
void PaintPages(QPagedPaintDevice& device, const std::vector<TfrxPreparedPage>& pages, const std::vector<int>& order,
                TfrxTarget target, const nvx::TPrinterCalibration& calibration = {},
                const std::function<bool(int page)>& onPage = {}, TfrxFeed feed = TfrxFeed::AsThePageLies,
                TfrxPdfPictures* pictures = nullptr);

// Pages first..last (0-based, inclusive), copies times over.
std::vector<int> PageOrder(int first, int last, int copies = 1);

// Writes the pages listed in order as one PDF document titled title, as
// PaintPages draws them onto paper fed as feed, with every picture passed
// through as TfrxPdfPictures places it: what a print queue receives. out is
// asked for the device to write to once the pages are drawn. Throws
// EfrxError when there are no pages or the document cannot be written, and
// whatever out throws.
void WritePdfDocument(const std::function<QIODevice&()>& out, const QString& title,
                      const std::vector<TfrxPreparedPage>& pages, const std::vector<int>& order, TfrxTarget target,
                      const nvx::TPrinterCalibration& calibration = {}, TfrxFeed feed = TfrxFeed::AsThePageLies);

// A PDF file being written: opened at once, so that a file that cannot be
// written is known before any work is done, and put in place only when it
// is complete (an older file of that name stays until then).
class TfrxPdfFile {
public:
    // Throws EfrxError when the file cannot be written.
    explicit TfrxPdfFile(const QString& fileName);
    TfrxPdfFile(const TfrxPdfFile&) = delete;
    TfrxPdfFile& operator=(const TfrxPdfFile&) = delete;

    // Writes the pages as one document titled title, each on paper of its
    // own size, and puts the file in place. onPage is called after every
    // page; when it returns false the file is dropped and Write returns
    // false. Throws EfrxError when there are no pages or writing fails.
    bool Write(const QString& title, const std::vector<TfrxPreparedPage>& pages, TfrxTarget target,
               const std::function<bool(int page)>& onPage = {});
    // As Write, the pages listed in order (a page may come again, as for
    // copies), moved and scaled by calibration.
    bool Write(const QString& title, const std::vector<TfrxPreparedPage>& pages, const std::vector<int>& order,
               TfrxTarget target, const nvx::TPrinterCalibration& calibration,
               const std::function<bool(int page)>& onPage = {});

private:
    [[noreturn]] void fail();

    QString m_fileName;
    QSaveFile m_file;
};

} // namespace blw
