#pragma once
// "Als PDF speichern...": a prepared report into a PDF file the user picks,
// with the backgrounds as in the preview or exactly as on paper.
#include "frxreport.h"

class QWidget;

namespace blw {

// True when a page shows a background that is not printed: only then does
// a PDF as in the preview differ from one as on paper.
bool HasUnprintedBackground(const TfrxReport& report);

// Asks, when it matters, whether the backgrounds that are not printed go
// into the file, then for the file (proposed: the report's name), and
// writes it. False when the user cancelled. Throws EfrxError when the file
// cannot be written.
bool SaveReportAsPdf(TfrxReport& report, QWidget* parent = nullptr);

// As SaveReportAsPdf, for pages prepared elsewhere (several copies in one
// file), the file titled and proposed under title.
bool SavePagesAsPdf(const std::vector<TfrxPreparedPage>& pages, const QString& title, QWidget* parent = nullptr);

} // namespace blw
