#pragma once
#include "frxreport.h"
#include <QImage>
#include <QPageLayout>

class QPainter;
class QPagedPaintDevice;

namespace blw {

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

// The paper of a page for a printer or a PDF writer: the page's width and
// height in millimetres as the page lies, full-page mode, margins 0.
QPageLayout PaperLayout(const TfrxPreparedPage& page);

// Paints pages first..last (0-based, inclusive) onto a paged device, each
// on paper of its own size, copies times, everything moved by offsetMm (the
// calibration of a printer). The device must not be active. Throws
// EfrxError when the device cannot be painted on.
void PaintPages(QPagedPaintDevice& device, const std::vector<TfrxPreparedPage>& pages, int first, int last,
                TfrxTarget target, int copies = 1, QPointF offsetMm = {});

} // namespace blw
