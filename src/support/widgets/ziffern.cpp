/*
 * Builds the number pad pop-up as a grid. The display spans all four columns of row 0, and the
 * digits 7 to 1 fill rows 1 to 3. Row 4 holds 0, the sign and the comma, and the right column
 * holds back, C and an OK that spans two rows. Digit and comma buttons append to the display, OK
 * and the Enter key hand its text to Take, and the target edit changes only then.
 */
#include "ziffern.h"
#include "rechner.h"
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace nvx {

TfrmZiffern::TfrmZiffern(QLineEdit* target, bool asPopup) : TPopupForm(target, asPopup)
{
    setObjectName(QStringLiteral("frmZiffern"));
    setMinimumSize(158, 180);
    auto* grid = new QGridLayout(Panel());
    grid->setContentsMargins(5, 4, 5, 5);
    grid->setSpacing(2);

    edtZahl = MakePadDisplay(Panel(), QStringLiteral("edtZahl"));
    grid->addWidget(edtZahl, 0, 0, 1, 4);

    // Only OK passes a rowSpan of 2; every other button takes one cell.
    auto pad = [&](const QString& name, const QString& caption, const QColor& color, int row, int col,
                   int rowSpan = 1) {
        QToolButton* b = MakePadButton(Panel(), name, caption, color, 35);
        grid->addWidget(b, row, col, rowSpan, 1);
        return b;
    };
    // Captures c by value, so each button sends its own character even after the lambda returns.
    auto digit = [&](const QString& name, QChar c, const QColor& color, int row, int col) {
        QToolButton* b = pad(name, QString(c), color, row, col);
        connect(b, &QToolButton::clicked, this, [this, c] { SendChar(c); });
        return b;
    };
    sbtn7 = digit("sbtn7", '7', kPadNavy, 1, 0);
    sbtn8 = digit("sbtn8", '8', kPadNavy, 1, 1);
    sbtn9 = digit("sbtn9", '9', kPadNavy, 1, 2);
    sbtn4 = digit("sbtn4", '4', kPadNavy, 2, 0);
    sbtn5 = digit("sbtn5", '5', kPadNavy, 2, 1);
    sbtn6 = digit("sbtn6", '6', kPadNavy, 2, 2);
    sbtn1 = digit("sbtn1", '1', kPadNavy, 3, 0);
    sbtn2 = digit("sbtn2", '2', kPadNavy, 3, 1);
    sbtn3 = digit("sbtn3", '3', kPadNavy, 3, 2);
    sbtn0 = digit("sbtn0", '0', kPadNavy, 4, 0);
    sbtnPM = pad("sbtnPM", "+/-", kPadRed, 4, 1);
    sbtnKomma = digit("sbtnKomma", ',', kPadRed, 4, 2);
    sbtnBack = pad("sbtnBack", "<-", kPadRed, 1, 3);
    sbtnC = pad("sbtnC", "C", kPadRed, 2, 3);
    sbtnOk = pad("sbtnOk", "OK", kPadRed, 3, 3, 2);
    connect(sbtnPM, &QToolButton::clicked, this, &TfrmZiffern::ChangeSign);
    connect(sbtnBack, &QToolButton::clicked, this, &TfrmZiffern::Back);
    // C empties only the display; the target edit keeps its text until OK.
    connect(sbtnC, &QToolButton::clicked, edtZahl, &QLineEdit::clear);
    connect(sbtnOk, &QToolButton::clicked, this, [this] { Take(edtZahl->text()); });
}

void TfrmZiffern::SendChar(QChar c)
{
    edtZahl->setText(edtZahl->text() + c);
}

void TfrmZiffern::ChangeSign()
{
    const QString t = edtZahl->text();
    if (t.isEmpty())
        return;
    // For example, "12" becomes "-12" and then "12" again, while an empty display stays empty, so
    // no lone "-" appears.
    edtZahl->setText(t.startsWith('-') ? t.mid(1) : '-' + t);
}

void TfrmZiffern::Back()
{
    DeleteLastChar(edtZahl);
}

void TfrmZiffern::keyPressEvent(QKeyEvent* event)
{
    // Only the digits and the comma are typed from the keyboard, so the sign comes only from its
    // button. The take callback ignores its bool argument.
    PadKeyPress(
        event, QStringLiteral("0123456789,"), [this](bool) { Take(edtZahl->text()); },
        [this](QChar c) { SendChar(c); });
}

} // namespace nvx
