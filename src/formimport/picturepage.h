#pragma once
// A picture file (a scanned or photographed form) as a page of a form.

#include "model/formular.h"

#include <QImage>
#include <QString>

namespace blw {

// The paper size of a picture in whole mm: from the resolution the file
// states (50 to 2400 dpi), otherwise A4 turned as the picture lies.
QSize PaperSizeOf(const QImage& image);

// Appends a page "Seite N" with the picture of the file (JPEG, PNG, BMP),
// kept as it is, and the paper size of the picture. With a font for
// fields, a picture that lies askew is straightened first (and kept as a
// JPEG of the given quality) and every box printed on it becomes a mark in
// that font. Throws nvx::Exception with a German message for a file that
// holds no picture that can be shown or one too large to show. Returns the
// index of the new page.
int AddPicturePage(TFormular& formular, const QString& fileName, int quality = 80,
                   const TFontDesc* fieldFont = nullptr);

} // namespace blw
