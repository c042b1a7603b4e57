#pragma once
// The test page of the printer calibration: an A4 page with a cross whose
// centre lies 20 mm from the left and 20 mm from the top edge of the paper,
// and millimetre rulers that start at the paper's edges, so that the user
// can measure how far a printer moves its output.

#include "support/printeroffset.h"

#include <QPointF>
#include <QString>

class QPrinter;

namespace blw {

// The centre of the cross, in millimetres from the paper's top left corner.
constexpr QPointF kTestCrossMm{20, 20};

// Prints the page on printer (which must not be active), moved by offset as
// every print to this printer is. Throws EfrxError when printing cannot
// start.
void PrintCalibrationPage(QPrinter& printer, const QString& printerName, nvx::TPrinterOffset offset);

} // namespace blw
