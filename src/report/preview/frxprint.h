#pragma once
// Printing a report on paper, after the print dialog.

#include "report/frxreport.h"

class QWidget;

namespace blw {

// Prints the prepared pages (preparing first when there are none, a failure
// shown in the default error box) after the print dialog: each page on
// paper of its own size and orientation, the origin at the paper's top left
// corner, the background only where it is printable. False when preparing
// failed, the dialog was cancelled or there was nothing to print. Throws
// EfrxError when printing cannot start.
bool PrintReport(TfrxReport& report, QWidget* parent = nullptr);

} // namespace blw
