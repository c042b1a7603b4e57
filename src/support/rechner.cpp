/*
 * A pocket-calculator popup for a line edit. The pad buttons and the keyboard both feed characters
 * into SendChar, which appends digits and commas to the display and passes operators to operation.
 * operation folds the shown number into the accumulator with the pending operator through combine
 * and shows the result. Any exception on the way reaches the default error box. TakeResult hands
 * the accumulator to the target through Take. m_accu, m_operator and m_newNumber hold the state,
 * and Clear resets it.
 */
#include "rechner.h"
#include "application.h"
#include "exception.h"
#include "formatsettings.h"
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <cmath>

namespace nvx {

// Buttons take no focus, so a click leaves the keyboard focus where it is; they grow with the grid
// from a square minimum of size.
QToolButton* MakePadButton(QWidget* parent, const QString& name, const QString& caption, const QColor& color, int size)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumSize(size, size);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QPalette pal = b->palette();
    pal.setColor(QPalette::ButtonText, color);
    b->setPalette(pal);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    return b;
}

namespace {

const QColor kNavy(0, 0, 128);
const QColor kRed(Qt::red);

double combine(double accu, QChar op, double number)
{
    // With no pending operator (a null QChar, as after Clear or "="), the default case keeps the
    // new number, so the first number typed becomes the accumulator.
    double r = number;
    switch (op.unicode()) {
    case '*': r = accu * number; break;
    case '+': r = accu + number; break;
    case '-': r = accu - number; break;
    case '/':
        // 5/0 throws the division-by-zero text and 0/0 the invalid-operation text.
        if (number == 0)
            throw Exception(accu == 0 ? QStringLiteral("Ungültige Gleitkommaoperation")
                                      : QStringLiteral("Gleitkommadivision durch Null"));
        r = accu / number;
        break;
    default: break;
    }
    // A result that overflows, e.g. 1e308 * 10, throws instead of showing infinity.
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

    edtFormel = new QLineEdit(Panel());
    edtFormel->setObjectName(QStringLiteral("edtFormel"));
    edtFormel->setEnabled(false);
    edtFormel->setFocusPolicy(Qt::NoFocus);
    edtFormel->setAlignment(Qt::AlignRight);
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

    // A pad with a null sends character gets no SendChar connection; Back and C are wired to their
    // own slots below.
    auto pad = [&](const QString& name, const QString& caption, const QColor& color, int row, int col, QChar sends) {
        QToolButton* b = MakePadButton(Panel(), name, caption, color, 28);
        grid->addWidget(b, row, col);
        if (!sends.isNull())
            connect(b, &QToolButton::clicked, this, [this, sends] { SendChar(sends); });
        return b;
    };
    SpeedButton7 = pad("SpeedButton7", "7", kNavy, 1, 0, '7');
    SpeedButton8 = pad("SpeedButton8", "8", kNavy, 1, 1, '8');
    SpeedButton9 = pad("SpeedButton9", "9", kNavy, 1, 2, '9');
    SpeedButton4 = pad("SpeedButton4", "4", kNavy, 2, 0, '4');
    SpeedButton5 = pad("SpeedButton5", "5", kNavy, 2, 1, '5');
    SpeedButton6 = pad("SpeedButton6", "6", kNavy, 2, 2, '6');
    SpeedButton1 = pad("SpeedButton1", "1", kNavy, 3, 0, '1');
    SpeedButton2 = pad("SpeedButton2", "2", kNavy, 3, 1, '2');
    SpeedButton3 = pad("SpeedButton3", "3", kNavy, 3, 2, '3');
    SpeedButton0 = pad("SpeedButton0", "0", kNavy, 4, 0, '0');
    SpeedButtonKomma = pad("SpeedButtonKomma", ",", kRed, 4, 2, ',');
    SpeedButtonDurch = pad("SpeedButtonDurch", "/", kRed, 1, 3, '/');
    SpeedButtonMal = pad("SpeedButtonMal", "*", kRed, 2, 3, '*');
    SpeedButtonMinus = pad("SpeedButtonMinus", "-", kRed, 3, 3, '-');
    SpeedButtonPlus = pad("SpeedButtonPlus", "+", kRed, 4, 3, '+');
    SpeedButtonBack = pad("SpeedButtonBack", "<-", kRed, 1, 4, QChar());
    SpeedButtonC = pad("SpeedButtonC", "C", kRed, 2, 4, QChar());
    SpeedButtonGleich = pad("SpeedButtonGleich", "=", kRed, 3, 4, '=');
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
        // The first digit after a computed result clears the display, so the result is replaced
        // rather than extended.
        if (m_newNumber) {
            edtFormel->clear();
            m_newNumber = false;
        }
        edtFormel->setText(edtFormel->text() + c);
    } else if (c == ',') {
        edtFormel->setText(edtFormel->text() + c);
    } else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '=') {
        // If combine throws, m_accu and m_newNumber stay as they were, because both are set only
        // after it returns.
        HandleExceptions([&] { operation(c); });
    }
}

void TfrmRechner::operation(QChar op)
{
    if (!m_newNumber) {
        // Example: typing 3, +, 4, = works like this. "+" folds 3 into the accumulator (no
        // operator is pending yet), the 4 clears the display, and "=" computes 3 + 4 = 7 and shows
        // it.
        const double result = combine(m_accu, m_operator, StrToFloat(edtFormel->text()));
        m_accu = result;
        m_newNumber = true;
        edtFormel->setText(FloatToStr(m_accu));
    }
    // "=" leaves no pending operator but still shows in the label, which keyPressEvent reads to
    // tell a second Enter from the first.
    m_operator = op == '=' ? QChar() : op;
    lblOperator->setText(QString(op));
}

void TfrmRechner::Back()
{
    QString t = edtFormel->text();
    t.chop(1);
    edtFormel->setText(t);
}

void TfrmRechner::Clear()
{
    m_accu = 0;
    m_operator = QChar();
    m_newNumber = false;
    edtFormel->clear();
    lblOperator->clear();
}

void TfrmRechner::TakeResult()
{
    // Takes the accumulator, not the display, so digits typed after the last operator count only
    // once an operator or "=" folds them in.
    Take(FloatToStr(m_accu));
}

void TfrmRechner::keyPressEvent(QKeyEvent* event)
{
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The first Enter computes, the second takes the result.
        if (plain && lblOperator->text() == QLatin1String("="))
            TakeResult();
        else
            SendChar('=');
        return;
    case Qt::Key_Escape:
        // Escape with a modifier is swallowed without cancelling.
        if (event->modifiers() == Qt::NoModifier)
            Cancel();
        return;
    default:
        break;
    }
    const QString text = event->text();
    // Other keys count by their text, so the main keys and the number block both work; only these
    // sixteen characters are taken.
    if (text.size() == 1 && QStringLiteral("0123456789,+-*/=").contains(text[0]))
        SendChar(text[0]);
}

} // namespace nvx
