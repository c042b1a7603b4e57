/*
 * Builds the number pad pop-up as a grid. A read-only, right-aligned display spans row 0, and
 * below it are the digit keys, the sign, the comma, back, C and an OK that spans two rows. Buttons
 * and keys append to the display or edit it, and only OK, Return or Enter pass the display text to
 * Take, which writes it into the target. Escape without modifiers calls Cancel.
 */
#include "ziffern.h"
#include "rechner.h"
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace nvx {

namespace {
// Navy marks the digit keys and red marks the comma and the function keys.
const QColor kNavy(0, 0, 128);
const QColor kRed(Qt::red);
}

TfrmZiffern::TfrmZiffern(QLineEdit* target, bool asPopup) : TPopupForm(target, asPopup)
{
    setObjectName(QStringLiteral("frmZiffern"));
    setMinimumSize(158, 180);
    auto* grid = new QGridLayout(Panel());
    grid->setContentsMargins(5, 4, 5, 5);
    grid->setSpacing(2);

    edtZahl = new QLineEdit(Panel());
    edtZahl->setObjectName(QStringLiteral("edtZahl"));
    // Disabled and without focus, the display changes only through this form's buttons and keys,
    // never by direct typing.
    edtZahl->setEnabled(false);
    edtZahl->setFocusPolicy(Qt::NoFocus);
    edtZahl->setAlignment(Qt::AlignRight);
    grid->addWidget(edtZahl, 0, 0, 1, 4);

    auto pad = [&](const QString& name, const QString& caption, const QColor& color, int row, int col, int rowSpan = 1) {
        QToolButton* b = MakePadButton(Panel(), name, caption, color, 35);
        grid->addWidget(b, row, col, rowSpan, 1);
        return b;
    };
    auto digit = [&](const QString& name, QChar c, const QColor& color, int row, int col) {
        QToolButton* b = pad(name, QString(c), color, row, col);
        // Captures c by value, so each button keeps its own character.
        connect(b, &QToolButton::clicked, this, [this, c] { SendChar(c); });
        return b;
    };
    sbtn7 = digit("sbtn7", '7', kNavy, 1, 0);
    sbtn8 = digit("sbtn8", '8', kNavy, 1, 1);
    sbtn9 = digit("sbtn9", '9', kNavy, 1, 2);
    sbtn4 = digit("sbtn4", '4', kNavy, 2, 0);
    sbtn5 = digit("sbtn5", '5', kNavy, 2, 1);
    sbtn6 = digit("sbtn6", '6', kNavy, 2, 2);
    sbtn1 = digit("sbtn1", '1', kNavy, 3, 0);
    sbtn2 = digit("sbtn2", '2', kNavy, 3, 1);
    sbtn3 = digit("sbtn3", '3', kNavy, 3, 2);
    sbtn0 = digit("sbtn0", '0', kNavy, 4, 0);
    sbtnPM = pad("sbtnPM", "+/-", kRed, 4, 1);
    sbtnKomma = digit("sbtnKomma", ',', kRed, 4, 2);
    sbtnBack = pad("sbtnBack", "<-", kRed, 1, 3);
    sbtnC = pad("sbtnC", "C", kRed, 2, 3);
    // OK spans rows 3 and 4 of the right column.
    sbtnOk = pad("sbtnOk", "OK", kRed, 3, 3, 2);
    connect(sbtnPM, &QToolButton::clicked, this, &TfrmZiffern::ChangeSign);
    connect(sbtnBack, &QToolButton::clicked, this, &TfrmZiffern::Back);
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
    // For example, "5" becomes "-5" and then "5" again, while an empty display is left alone so
    // that no lone "-" appears.
    edtZahl->setText(t.startsWith('-') ? t.mid(1) : '-' + t);
}

void TfrmZiffern::Back()
{
    QString t = edtZahl->text();
    // chop on an empty display leaves it empty, so Back never fails.
    t.chop(1);
    edtZahl->setText(t);
}

void TfrmZiffern::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter take the display. Escape cancels only without modifiers, and Shift+Escape
    // is swallowed with no effect.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Take(edtZahl->text());
        return;
    case Qt::Key_Escape:
        if (event->modifiers() == Qt::NoModifier)
            Cancel();
        return;
    default:
        break;
    }
    const QString text = event->text();
    // Only single characters from the digits and the comma are appended, so letters, "-" and "."
    // are ignored and the sign comes only from its button.
    if (text.size() == 1 && QStringLiteral("0123456789,").contains(text[0]))
        SendChar(text[0]);
}

} // namespace nvx
