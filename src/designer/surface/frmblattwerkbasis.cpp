/*
 * Builds the base dialog at a starting size of 700 by 500 pixels.
 */
#include "frmblattwerkbasis.h"

TfrmBlattwerkBasis::TfrmBlattwerkBasis(QWidget* owner) : QDialog(owner)
{
    resize(700, 500);
}
