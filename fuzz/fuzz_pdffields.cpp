// Fuzzes the reading of PDF form fields: damaged field dictionaries, field
// trees and page trees. Besides crashes and sanitizer reports it checks that
// every widget read has a rectangle with area and finite coordinates, a
// quadding of 0 to 2, and the comb flag only with a maximum length.
#include "formimport/pdffields.h"
#include "support/exception.h"
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace blw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray pdf(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        for (const TPdfPageWidgets& page : ReadPdfWidgets(pdf)) {
            for (const TPdfWidget& w : page) {
                const bool finite = std::isfinite(w.Rect.x()) && std::isfinite(w.Rect.y())
                    && std::isfinite(w.Rect.width()) && std::isfinite(w.Rect.height());
                if (!finite || !(w.Rect.width() > 0) || !(w.Rect.height() > 0) || w.Quadding < 0 || w.Quadding > 2
                    || (w.Comb && w.MaxLength <= 0) || !(w.FontSize >= 0)) {
                    std::fprintf(stderr, "widget out of range\n");
                    std::abort();
                }
            }
        }
    } catch (const nvx::Exception&) {
        // a file that is no readable PDF: said, not crashed
    }
    return 0;
}
