#pragma once
#include "popupform.h"
#include <QColor>

class QLabel;
class QLineEdit;
class QToolButton;

namespace nvx {

// The calculator pop-up of the drop-down edit: works strictly from left to
// right (2 + 3 * 4 = gives 20) and writes its result into the edit.
class TfrmRechner : public TPopupForm {
    Q_OBJECT
public:
    explicit TfrmRechner(QLineEdit* target, bool asPopup = true);

    // A character of a button or a key: a digit, ",", an operator
    // ("+", "-", "*", "/") or "=". Errors (a display that is no number,
    // division by zero) go to the default error box and change nothing.
    void SendChar(QChar c);
    void Back();
    void Clear();
    // Writes the result (not the display) into the edit and closes.
    void TakeResult();

    double Accumulator() const { return m_accu; }

    QLineEdit* edtFormel;
    QLabel* lblOperator;
    QToolButton* SpeedButton0;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    QToolButton* SpeedButton3;
    QToolButton* SpeedButton4;
    QToolButton* SpeedButton5;
    QToolButton* SpeedButton6;
    QToolButton* SpeedButton7;
    QToolButton* SpeedButton8;
    QToolButton* SpeedButton9;
    QToolButton* SpeedButtonKomma;
    QToolButton* SpeedButtonDurch;
    QToolButton* SpeedButtonMal;
    QToolButton* SpeedButtonMinus;
    QToolButton* SpeedButtonPlus;
    QToolButton* SpeedButtonBack;
    QToolButton* SpeedButtonC;
    QToolButton* SpeedButtonGleich;
    QToolButton* SpeedButtonOk;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void operation(QChar op);

    double m_accu = 0;
    QChar m_operator; // null: none
    bool m_newNumber = false;
};

// A small square button of the pop-ups: no focus of its own, a coloured
// caption, sends the character of its tag when clicked (0: none).
QToolButton* MakePadButton(QWidget* parent, const QString& name, const QString& caption, const QColor& color, int size);

// The display of a pad: right-aligned, disabled (the user cannot click or
// type into it), no tab stop.
QLineEdit* MakePadDisplay(QWidget* parent, const QString& name);
// The caption colours of the pads.
inline const QColor kPadNavy(0, 0, 128);
inline const QColor kPadRed(Qt::red);

} // namespace nvx
