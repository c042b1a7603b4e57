#pragma once
#include "popupform.h"

class QLineEdit;
class QToolButton;

namespace nvx {

// The number pad pop-up of the drop-down edit: digits, comma and sign are
// typed into its display, OK writes the display into the edit.
class TfrmZiffern : public TPopupForm {
    Q_OBJECT
public:
    explicit TfrmZiffern(QLineEdit* target, bool asPopup = true);

    // A digit or "," at the end of the display.
    void SendChar(QChar c);
    void ChangeSign();
    void Back();

    QLineEdit* edtZahl;
    QToolButton* sbtn0;
    QToolButton* sbtn1;
    QToolButton* sbtn2;
    QToolButton* sbtn3;
    QToolButton* sbtn4;
    QToolButton* sbtn5;
    QToolButton* sbtn6;
    QToolButton* sbtn7;
    QToolButton* sbtn8;
    QToolButton* sbtn9;
    QToolButton* sbtnPM;
    QToolButton* sbtnKomma;
    QToolButton* sbtnBack;
    QToolButton* sbtnC;
    QToolButton* sbtnOk;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace nvx
