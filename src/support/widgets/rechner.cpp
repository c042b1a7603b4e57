/*
 * A calculator pop-up plus the button and display helpers shared by the pads. Buttons and keys
 * both feed SendChar. Digits and commas edit the display, while operators and "=" go through
 * operation, which uses combine to fold the display into m_accu with the pending operator,
 * strictly left to right. m_newNumber marks a display that shows a computed result, so the next
 * digit starts a fresh number. The errors that combine and the number conversion throw are shown
 * through RunShowingErrors.
 */
#include "rechner.h"
#include "application.h"
#include "support/exception.h"
#include "support/formatsettings.h"
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <cmath>

namespace nvx {

QToolButton* MakePadButton(QWidget* parent, const QString& name, const QString& caption, const QColor& color, int size)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumSize(size, size);
    // The buttons expand to share the grid as the pop-up grows.
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QPalette pal = b->palette();
    pal.setColor(QPalette::ButtonText, color);
    b->setPalette(pal);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    return b;
}

QLineEdit* MakePadDisplay(QWidget* parent, const QString& name)
{
    auto* display = new QLineEdit(parent);
    display->setObjectName(name);
    // The display is disabled, so it changes only through code.
    display->setEnabled(false);
    display->setFocusPolicy(Qt::NoFocus);
    display->setAlignment(Qt::AlignRight);
    return display;
}

namespace {

double combine(double accu, QChar op, double number)
{
    // A null operator (none pending, after "=" or Clear) returns the number itself, so the first
    // number entered becomes the accumulator.
    double r = number;
    switch (op.unicode()) {
    case '*':
        r = accu * number;
        break;
    case '+':
        r = accu + number;
        break;
    case '-':
        r = accu - number;
        break;
    case '/':
        // Zero divided by zero and a non-zero value divided by zero raise different messages, in
        // both cases before any division is done.
        if (number == 0)
            throw Exception(accu == 0 ? QStringLiteral("Ungültige Gleitkommaoperation")
                                      : QStringLiteral("Gleitkommadivision durch Null"));
        r = accu / number;
        break;
    default:
        break;
    }
    // An overflowing result, such as 1e308 * 10, is reported instead of stored.
    if (std::isinf(r))
        throw Exception(QStringLiteral("Gleitkommaüberlauf"));
    return r;
}

} // namespace

TfrmRechner::TfrmRechner(QLineEdit* target, bool asPopup) : TPopupForm(target, asPopup)
{
    setObjectName(QStringLiteral("frmRechner"));
    setMinimumSize(166, 187);
    auto* grid = new QGridLayout(Panel());
    grid->setContentsMargins(5, 5, 5, 5);
    grid->setSpacing(2);

    edtFormel = MakePadDisplay(Panel(), QStringLiteral("edtFormel"));
    lblOperator = new QLabel(Panel());
    lblOperator->setObjectName(QStringLiteral("lblOperator"));
    lblOperator->setAlignment(Qt::AlignCenter);
    lblOperator->setMinimumSize(29, 21);
    QFont lf(QStringLiteral("MS Sans Serif"));
    lf.setPixelSize(16);
    lf.setBold(true);
    lblOperator->setFont(lf);
    grid->addWidget(edtFormel, 0, 0, 1, 4);
    grid->addWidget(lblOperator, 0, 4);

    auto pad = [&](const QString& name, const QString& caption, const QColor& color, int row, int col, QChar sends) {
        QToolButton* b = MakePadButton(Panel(), name, caption, color, 28);
        grid->addWidget(b, row, col);
        // A null character connects nothing here; Back and C are wired to their own slots below.
        if (!sends.isNull())
            connect(b, &QToolButton::clicked, this, [this, sends] { SendChar(sends); });
        return b;
    };
    SpeedButton7 = pad("SpeedButton7", "7", kPadNavy, 1, 0, '7');
    SpeedButton8 = pad("SpeedButton8", "8", kPadNavy, 1, 1, '8');
    SpeedButton9 = pad("SpeedButton9", "9", kPadNavy, 1, 2, '9');
    SpeedButton4 = pad("SpeedButton4", "4", kPadNavy, 2, 0, '4');
    SpeedButton5 = pad("SpeedButton5", "5", kPadNavy, 2, 1, '5');
    SpeedButton6 = pad("SpeedButton6", "6", kPadNavy, 2, 2, '6');
    SpeedButton1 = pad("SpeedButton1", "1", kPadNavy, 3, 0, '1');
    SpeedButton2 = pad("SpeedButton2", "2", kPadNavy, 3, 1, '2');
    SpeedButton3 = pad("SpeedButton3", "3", kPadNavy, 3, 2, '3');
    SpeedButton0 = pad("SpeedButton0", "0", kPadNavy, 4, 0, '0');
    SpeedButtonKomma = pad("SpeedButtonKomma", ",", kPadRed, 4, 2, ',');
    SpeedButtonDurch = pad("SpeedButtonDurch", "/", kPadRed, 1, 3, '/');
    SpeedButtonMal = pad("SpeedButtonMal", "*", kPadRed, 2, 3, '*');
    SpeedButtonMinus = pad("SpeedButtonMinus", "-", kPadRed, 3, 3, '-');
    SpeedButtonPlus = pad("SpeedButtonPlus", "+", kPadRed, 4, 3, '+');
    SpeedButtonBack = pad("SpeedButtonBack", "<-", kPadRed, 1, 4, QChar());
    SpeedButtonC = pad("SpeedButtonC", "C", kPadRed, 2, 4, QChar());
    SpeedButtonGleich = pad("SpeedButtonGleich", "=", kPadRed, 3, 4, '=');
    connect(SpeedButtonBack, &QToolButton::clicked, this, &TfrmRechner::Back);
    connect(SpeedButtonC, &QToolButton::clicked, this, &TfrmRechner::Clear);

    SpeedButtonOk = new QToolButton(Panel());
    SpeedButtonOk->setObjectName(QStringLiteral("SpeedButtonOk"));
    SpeedButtonOk->setText(QStringLiteral("Ergebnis übernehmen"));
    SpeedButtonOk->setFocusPolicy(Qt::NoFocus);
    SpeedButtonOk->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    SpeedButtonOk->setMinimumHeight(28);
    grid->addWidget(SpeedButtonOk, 5, 0, 1, 5);
    connect(SpeedButtonOk, &QToolButton::clicked, this, &TfrmRechner::TakeResult);
}

void TfrmRechner::SendChar(QChar c)
{
    if (c >= '0' && c <= '9') {
        // The first digit after a computed result clears the display instead of appending to it.
        if (m_newNumber) {
            edtFormel->clear();
            m_newNumber = false;
        }
        edtFormel->setText(edtFormel->text() + c);
    } else if (c == ',') {
        edtFormel->setText(edtFormel->text() + c);
    } else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '=') {
        // operation throws before it changes any state, so a failed conversion or division leaves
        // the display, the accumulator and the operator as they were.
        RunShowingErrors([&] { operation(c); });
    }
}

void TfrmRechner::operation(QChar op)
{
    // Worked example for 2 + 3 * 4 =: "+" gives combine(0, none, 2) = 2; "*" gives combine(2, '+',
    // 3) = 5; "=" gives combine(5, '*', 4) = 20. An operator pressed right after a result only
    // replaces the pending operator.
    if (!m_newNumber) {
        const double result = combine(m_accu, m_operator, StrToFloat(edtFormel->text()));
        m_accu = result;
        m_newNumber = true;
        edtFormel->setText(FloatToStr(m_accu));
    }
    // "=" leaves no operator pending, so the next operator starts from the result; the label still
    // shows "=", which keyPressEvent reads.
    m_operator = op == '=' ? QChar() : op;
    lblOperator->setText(QString(op));
}

void TfrmRechner::Back()
{
    DeleteLastChar(edtFormel);
}

void TfrmRechner::Clear()
{
    m_accu = 0;
    m_operator = QChar();
    // False, so the next digit appends to the emptied display.
    m_newNumber = false;
    edtFormel->clear();
    lblOperator->clear();
}

void TfrmRechner::TakeResult()
{
    // The accumulator is taken, so digits typed after the last operation are not written into the
    // edit.
    Take(FloatToStr(m_accu));
}

void TfrmRechner::keyPressEvent(QKeyEvent* event)
{
    // The first Enter computes, the second takes the result.
    PadKeyPress(
        event, QStringLiteral("0123456789,+-*/="),
        [this](bool plain) {
            // Enter with no modifiers while "=" is shown takes the result; any other Enter
            // computes.
            if (plain && lblOperator->text() == QLatin1String("="))
                TakeResult();
            else
                SendChar('=');
        },
        [this](QChar c) { SendChar(c); });
}

} // namespace nvx
