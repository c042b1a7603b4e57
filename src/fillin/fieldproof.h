#pragma once
// The proof of a form's fields ("Probedruck der Felder"): every page of the
// form on blank paper of its size, each mark's frame as the designer draws
// it in thin lines with the mark's name in small letters beside it. Printed
// through the printer's calibration, the sheet is held against the paper
// form in front of a light to see whether every field sits where it should.
#include "report/frxreport.h"
#include "model/formular.h"
#include <vector>

namespace blw {

// The frames' lines and the names' size.
constexpr double kProofLineMm = 0.1;
constexpr double kProofNamePoints = 6;

// One prepared page per form page, without background: for every mark a
// frame as wide as the designer draws it (its text, or CharCount "#", in
// its font, or its boxes at its pitch; placed by its alignment), as high as
// a line of its font, and its name above the frame (below it where the page
// has no room above). Throws EfrxError, naming the page, when a page's
// width or height is not above 0.
std::vector<TfrxPreparedPage> FieldProofPages(const TFormular& formular);

} // namespace blw
