#pragma once
// The test page of the printer calibration: an A4 page with two crosses,
// 150 mm apart across and 250 mm apart down, and millimetre rulers that
// start at the paper's edges, so that the user can measure where a printer
// puts its output and how much it stretches it.

#include "support/printeroffset.h"

#include <QPointF>
#include <QString>

class QPrinter;

namespace blw {

// The centres of the crosses, in millimetres from the paper's top left
// corner: the first near that corner, the second near the opposite one.
constexpr QPointF kTestCross1Mm{20, 20};
constexpr QPointF kTestCross2Mm{170, 270};

// Prints the page on printer (which must not be active), moved and scaled
// by calibration as every print to this printer is. Throws EfrxError when
// printing cannot start.
void PrintCalibrationPage(QPrinter& printer, const QString& printerName, const nvx::TPrinterCalibration& calibration);

} // namespace blw
