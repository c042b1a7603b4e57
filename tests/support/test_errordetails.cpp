// The error dialog with details and the standard message dialog layout it
// shares with the task dialog: sizes, the details area, Esc, Ctrl+C.
#include "common/scriptedresponder.h"
#include "support/widgets/errordetailsdialog.h"
#include "support/messages.h"
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace nvx;

namespace {

// Each section of copied dialog text is framed by 27 dashes followed by CRLF.
const QString kDivider = QString(27, '-') + "\r\n";

// The primary screen's geometry is used to check centred positions.
QRect screen()
{
    return QGuiApplication::primaryScreen()->geometry();
}

// Runs ShowErrorDetails and hands its dialog to check; then presses OK.
void withErrorDetails(const QString& text, const QString& details, const std::function<void(TErrorDetailsForm&)>& check)
{
    ScriptedResponder r;
    bool ran = false;
    // The check runs while the dialog is up inside ShowErrorDetails. The dialog is then closed
    // with OK and its result is handed back as the answer.
    r.answerWith([&](const DialogRequest& q) {
        auto* dlg = qobject_cast<TErrorDetailsForm*>(q.dialog);
        EXPECT_NE(dlg, nullptr);
        // A dialog of the wrong type still gets an answer, so ShowErrorDetails can return.
        if (!dlg)
            return DialogAnswer{0, {}, {}};
        check(*dlg);
        dlg->standardButton(TMsgDlgBtn::mbOK)->click();
        ran = true;
        return DialogAnswer{dlg->result(), {}, {}};
    });
    ShowErrorDetails(text, details);
    // This fails if no dialog was shown at all, because then the check never ran.
    EXPECT_TRUE(ran);
}

} // namespace

// ShowErrorDetails asks one error window with the caption "Fehler". Its text and details pass
// through unchanged, including the "\r" breaks, and its buttons are OK and Details.... OK ends it
// with mrOk.
TEST(ErrorDetails, AsksAsErrorWithOkAndDetailsButton)
{
    ScriptedResponder r;
    int result = -1;
    r.answerWith([&](const DialogRequest& q) {
        auto* dlg = qobject_cast<TErrorDetailsForm*>(q.dialog);
        dlg->standardButton(TMsgDlgBtn::mbOK)->click();
        result = dlg->result();
        return DialogAnswer{result, {}, {}};
    });
    ShowErrorDetails("Die Datenbank \"x\"\rkonnte nicht erstellt werden.", "SQL-Fehlernummer: -902");
    ASSERT_EQ(r.asked().size(), 1u);
    const DialogRequest& q = r.asked()[0];
    EXPECT_EQ(q.kind, DialogRequest::Window);
    EXPECT_EQ(q.type, TMsgDlgType::mtError);
    EXPECT_EQ(q.caption, "Fehler");
    EXPECT_EQ(q.text, "Die Datenbank \"x\"\rkonnte nicht erstellt werden.");
    EXPECT_EQ(q.details, "SQL-Fehlernummer: -902");
    EXPECT_EQ(q.buttons, (QStringList{"OK", "Details..."}));
    EXPECT_EQ(result, mrOk);
}

TEST(ErrorDetails, ShortDetailsGrowAndShrinkTheDialog)
{
    withErrorDetails("Fehler beim Verbinden.", "Zeile eins\rZeile zwei\rZeile drei", [](TErrorDetailsForm& dlg) {
        TMMemo* memo = dlg.memo();
        const QSize closed = dlg.size();
        EXPECT_TRUE(memo->isHidden());
        EXPECT_TRUE(memo->isReadOnly());
        EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(memo->x(), 5);
        // The details area starts hidden, exactly at the bottom edge of the closed dialog. It is
        // indented 5 pixels on each side and shows the "\r" breaks as line feeds.
        EXPECT_EQ(memo->y(), closed.height());
        EXPECT_EQ(memo->width(), closed.width() - 10);
        EXPECT_EQ(memo->toPlainText(), "Zeile eins\nZeile zwei\nZeile drei");

        // The details button occupies the mbCancel slot, which is why Escape reaches it.
        QPushButton* details = dlg.standardButton(TMsgDlgBtn::mbCancel);
        ASSERT_NE(details, nullptr);
        EXPECT_EQ(details->text(), "Details...");
        details->click();
        EXPECT_EQ(dlg.result(), 0) << "the details button must not close the dialog";
        EXPECT_FALSE(memo->isHidden());
        // Opening the details grows the dialog by the area's height plus a 5-pixel margin, and
        // closing them restores the exact size.
        EXPECT_EQ(dlg.size(), QSize(closed.width(), closed.height() + memo->height() + 5));
        // The whole area lies inside the grown dialog, 5 pixels above its bottom.
        EXPECT_EQ(memo->geometry().bottom() + 1 + 5, dlg.height());

        details->click();
        EXPECT_TRUE(memo->isHidden());
        EXPECT_EQ(dlg.size(), closed);

        // Esc presses the details button too.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_FALSE(memo->isHidden());
        EXPECT_EQ(dlg.height(), closed.height() + memo->height() + 5);
        QTest::keyClick(details, Qt::Key_Escape);
        EXPECT_TRUE(memo->isHidden());
        EXPECT_EQ(dlg.size(), closed);
        EXPECT_EQ(dlg.result(), 0);
    });
}

TEST(ErrorDetails, WideDetailsScrollSidewaysAndWidenTheCentredDialog)
{
    int narrowWidth = 0;
    withErrorDetails("Kurz.", "x", [&](TErrorDetailsForm& dlg) { narrowWidth = dlg.width(); });

    // One word without a break opportunity, far wider than the box.
    const QString path = QString("A1b2C3d4E5").repeated(30);
    withErrorDetails("Kurz.", "Datei:\r" + path, [&](TErrorDetailsForm& dlg) {
        TMMemo* memo = dlg.memo();
        EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_GT(memo->width(), TMMemo::MaxWidth);
        // The dialog widens to the area plus its two 5-pixel margins and is centred horizontally
        // again: x is screen width div 2 minus dialog width div 2.
        EXPECT_EQ(dlg.width(), memo->width() + 10);
        EXPECT_GT(dlg.width(), narrowWidth);
        EXPECT_EQ(dlg.x(), screen().width() / 2 - dlg.width() / 2);
        // The buttons stay centred under the wider dialog.
        const QList<QPushButton*>& b = dlg.buttons();
        const int left = b.first()->x();
        const int right = dlg.width() - (b.last()->x() + b.last()->width());
        // A difference of up to 2 pixels is tolerated between the left and right gaps around the
        // button group.
        EXPECT_LE(std::abs(left - right), 2);
    });
}

TEST(ErrorDetails, LongDetailsScrollDownward)
{
    QStringList lines;
    for (int i = 1; i <= 40; ++i)
        lines << QString("Zeile %1").arg(i);
    // Forty lines exceed the height cap, so only a vertical scroll bar appears. The area is
    // MaxHeight plus its upper and lower frame, and opening it still adds height + 5.
    withErrorDetails("Kurz.", lines.join('\r'), [&](TErrorDetailsForm& dlg) {
        TMMemo* memo = dlg.memo();
        EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(memo->height(), TMMemo::MaxHeight + 2 * memo->frameWidth());
        const int closed = dlg.height();
        dlg.standardButton(TMsgDlgBtn::mbCancel)->click();
        EXPECT_EQ(dlg.height(), closed + memo->height() + 5);
    });
}

TEST(ErrorDetails, CtrlCCopiesCaptionMessageDetailsAndButtons)
{
    // The copied text is laid out as divider, caption, divider, message, blank line, details with
    // each "\r" turned into CRLF, blank line, divider, button captions each followed by three
    // spaces, and a final divider. A doubled "\r" in the details becomes an empty line.
    const QString expected = kDivider + "Fehler\r\n" + kDivider + "Die Verbindung ist gescheitert.\r\n\r\n"
        + "SQL-Fehlernummer: -902\r\nDB-Fehlernummer: 335544344\r\n\r\nI/O error\r\n\r\n" + kDivider
        + "OK   Details...   \r\n" + kDivider;
    withErrorDetails("Die Verbindung ist gescheitert.",
                     "SQL-Fehlernummer: -902\rDB-Fehlernummer: 335544344\r\rI/O error", [&](TErrorDetailsForm& dlg) {
                         QClipboard* cb = QGuiApplication::clipboard();
                         // From the dialog, from a button and from the details area alike.
                         for (QWidget* target :
                              {static_cast<QWidget*>(&dlg), static_cast<QWidget*>(dlg.standardButton(TMsgDlgBtn::mbOK)),
                               static_cast<QWidget*>(dlg.memo())}) {
                             cb->setText("vorher");
                             QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
                             EXPECT_EQ(cb->text(), expected) << target->metaObject()->className();
                         }
                         // Only with Ctrl alone.
                         cb->setText("vorher");
                         // Ctrl+Shift+C leaves the clipboard alone, and no copy closes the dialog.
                         QTest::keyClick(&dlg, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
                         EXPECT_EQ(cb->text(), "vorher");
                         EXPECT_EQ(dlg.result(), 0);
                     });
}

TEST(ErrorDetails, DetailsEndingInALineBreakGiveNoEmptyLine)
{
    withErrorDetails("M", "a\r\nb\r\n", [&](TErrorDetailsForm& dlg) {
        // The trailing CRLF of "a\r\nb\r\n" ends the last line and is not followed by another
        // empty line, so exactly one blank line comes before the divider.
        EXPECT_TRUE(dlg.GetFormText().contains(kDivider + "M\r\n\r\na\r\nb\r\n\r\n" + kDivider));
    });
}

// The standard message dialog without details.

TEST(MessageForm, LayoutInDialogUnits)
{
    // The three cases cover three buttons with a warning icon, one button with no icon (mtCustom),
    // and a three-line message.
    const struct {
        TMsgDlgType type;
        TMsgDlgButtons buttons;
        const char* message;
    } cases[] = {
        {TMsgDlgType::mtWarning,
         {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel},
         "Bisherige Änderungen speichern?"},
        {TMsgDlgType::mtCustom, {TMsgDlgBtn::mbOK}, "Ohne Symbol"},
        {TMsgDlgType::mtInformation, {TMsgDlgBtn::mbNoToAll}, "Eine Zeile\rund noch eine\rund eine dritte"},
    };
    for (const auto& c : cases) {
        TMessageForm f(QString::fromUtf8(c.message), c.type, c.buttons);
        SCOPED_TRACE(c.message);
        // Dialog units derive from the font's average character: x units are quarters and y units
        // eighths of it. For a hypothetical 6 by 16 average, the margins are 12 and 16, a button
        // is 28 high, the gap is 6 and the least button width is 75.
        const QPoint du = GetAveCharSize(f.font());
        const int hm = MulDiv(8, du.x(), 4), vm = MulDiv(8, du.y(), 8);
        const int bh = MulDiv(14, du.y(), 8), gap = MulDiv(4, du.x(), 4);
        const QList<QPushButton*>& b = f.buttons();
        ASSERT_FALSE(b.isEmpty());
        int minWidth = MulDiv(50, du.x(), 4);
        for (QPushButton* pb : b)
            minWidth = std::max(minWidth, QFontMetrics(f.font()).horizontalAdvance(StripAccelerators(pb->text())) + 8);
        for (int i = 0; i < b.size(); ++i) {
            EXPECT_EQ(b[i]->size(), QSize(minWidth, bh));
            if (i > 0) {
                EXPECT_EQ(b[i]->x(), b[i - 1]->x() + minWidth + gap);
            }
        }
        QLabel* msg = f.messageLabel();
        EXPECT_EQ(msg->objectName(), "Message");
        EXPECT_EQ(msg->y(), vm);
        EXPECT_EQ(f.iconImage() != nullptr, c.type != TMsgDlgType::mtCustom);
        // The icon is 32 pixels plus 10 horizontal units of space before the message, and the text
        // block is at least as tall as the icon.
        const int iconW = f.iconImage() ? 32 + MulDiv(10, du.x(), 4) : 0;
        const int textH = f.iconImage() ? std::max(32, msg->height()) : msg->height();
        if (f.iconImage()) {
            EXPECT_EQ(f.iconImage()->geometry(), QRect(hm, vm, 32, 32));
        }
        EXPECT_EQ(msg->x(), hm + iconW);
        const int group = b.last()->geometry().right() + 1 - b.first()->x();
        // The width is the wider of the icon plus message and the button group, plus both side
        // margins. The buttons sit 10 vertical units below the text and are centred.
        EXPECT_EQ(f.width(), std::max(iconW + msg->width(), group) + 2 * hm);
        EXPECT_EQ(f.height(), textH + bh + MulDiv(10, du.y(), 8) + 2 * vm);
        EXPECT_EQ(b.first()->y(), textH + vm + MulDiv(10, du.y(), 8));
        EXPECT_EQ(b.first()->x(), (f.width() - group) / 2);
        // The dialog is centred on the primary screen by halving both screen and dialog sizes with
        // integer division.
        EXPECT_EQ(f.pos(), QPoint(screen().width() / 2 - f.width() / 2, screen().height() / 2 - f.height() / 2));
    }
}

TEST(MessageForm, MessageWrapsAtHalfTheScreenWidth)
{
    const QString longText = QString("Dies ist ein recht langer Satz. ").repeated(40);
    TMessageForm f(longText, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    // A long message wraps at half the screen width, and mtError gives the caption "Fehler".
    EXPECT_LE(f.messageLabel()->width(), screen().width() / 2);
    EXPECT_GT(f.messageLabel()->height(), 3 * QFontMetrics(f.font()).height());
    EXPECT_EQ(f.windowTitle(), "Fehler");
}

// Escape picks Cancel if it is present, else No, else OK. With none of them Escape does nothing
// and the result stays 0.
TEST(MessageForm, EscapePressesCancelElseNoElseOk)
{
    const struct {
        TMsgDlgButtons buttons;
        int escape; // 0: Esc does nothing
    } cases[] = {
        {{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel}, mrCancel},
        {{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, mrNo},
        {{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbRetry}, mrOk},
        {{TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbRetry, TMsgDlgBtn::mbIgnore}, 0},
    };
    for (const auto& c : cases) {
        TMessageForm f("Frage", TMsgDlgType::mtConfirmation, c.buttons);
        QTest::keyClick(&f, Qt::Key_Escape);
        EXPECT_EQ(f.result(), c.escape);
    }
    // Closing the window counts as Cancel.
    TMessageForm f("Frage", TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo});
    f.show();
    f.close();
    EXPECT_EQ(f.result(), mrCancel);
}

TEST(MessageForm, DefaultButtonAndButtonNames)
{
    // Retry is the default among Abort, Retry and Ignore, and OK is the default over Yes. Each
    // button's object name is its kind without the "mb" prefix.
    TMessageForm a("x", TMsgDlgType::mtWarning, {TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbRetry, TMsgDlgBtn::mbIgnore});
    EXPECT_TRUE(a.standardButton(TMsgDlgBtn::mbRetry)->isDefault());
    EXPECT_EQ(a.standardButton(TMsgDlgBtn::mbRetry)->objectName(), "Retry");
    TMessageForm b("x", TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbOK});
    EXPECT_TRUE(b.standardButton(TMsgDlgBtn::mbOK)->isDefault());
    EXPECT_FALSE(b.standardButton(TMsgDlgBtn::mbYes)->isDefault());
    // An explicit default overrides the rule and also receives the focus, so Return presses it.
    TMessageForm c("x", TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, TMsgDlgBtn::mbNo);
    EXPECT_TRUE(c.standardButton(TMsgDlgBtn::mbNo)->isDefault());
    EXPECT_EQ(c.focusWidget(), c.standardButton(TMsgDlgBtn::mbNo));
    // Return presses the default button.
    c.show();
    QTest::keyClick(&c, Qt::Key_Return);
    EXPECT_EQ(c.result(), mrNo);
}

TEST(MessageForm, CtrlCRemovesEveryAmpersand)
{
    // Single "&" accelerators are removed and "&&" disappears entirely, leaving two spaces. The
    // own button is listed first, then NoToAll before YesToAll, regardless of the order they were
    // passed in.
    TMessageForm f("Zeile 1\r\nZeile 2", TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYesToAll, TMsgDlgBtn::mbNoToAll},
                   std::nullopt, {TMessageOwnButton{"Sp&eichern && Schlie&ßen", 100, false, false}});
    QTest::keyClick(f.buttons().first(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              kDivider + "Warnung\r\n" + kDivider + "Zeile 1\r\nZeile 2\r\n" + kDivider
                  + QString::fromUtf8("Speichern  Schließen   Alle Nein   Alle Ja   \r\n") + kDivider);
}

// The help button sends helpRequested with the dialog's help context and sets no result, so the
// dialog stays open. Its caption carries an accelerator.
TEST(MessageForm, HelpButtonAsksForTheTopicAndStaysOpen)
{
    TMessageForm f("x", TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbHelp});
    f.setHelpContext(1234);
    int asked = 0;
    QObject::connect(&f, &TMessageForm::helpRequested, [&](int topic) { asked = topic; });
    f.standardButton(TMsgDlgBtn::mbHelp)->click();
    EXPECT_EQ(asked, 1234);
    EXPECT_EQ(f.result(), 0);
    EXPECT_EQ(f.standardButton(TMsgDlgBtn::mbHelp)->text(), "&Hilfe");
}

// A failure that carries details (a refusal of the database) reaches the
// default error handling as the error box with details; others as before.
TEST(ErrorDetails, DetailedFailureShowsItsDetails)
{
    ScriptedResponder r;
    // Two answers are queued, one for each failure handled below.
    r.answer(mrOk).answer(mrOk);
    HandleExceptions([] {
        throw EDetailedError("Das Formular „F“ konnte nicht gespeichert werden: die Datenbank hat es abgelehnt",
                             "SQL-Fehlernummer: -530\rDB-Fehlernummer: 335544466\r\rviolation of FOREIGN KEY");
    });
    HandleExceptions([] { throw Exception("Ohne Einzelheiten"); });
    ASSERT_EQ(r.asked().size(), 2u);
    // Both messages gain a closing period. Only the detailed failure brings its details and the
    // Details... button.
    EXPECT_EQ(r.asked()[0].text, "Das Formular „F“ konnte nicht gespeichert werden: die Datenbank hat es abgelehnt.");
    EXPECT_EQ(r.asked()[0].details, "SQL-Fehlernummer: -530\rDB-Fehlernummer: 335544466\r\rviolation of FOREIGN KEY");
    EXPECT_EQ(r.asked()[0].buttons, (QStringList{"OK", "Details..."}));
    EXPECT_EQ(r.asked()[1].text, "Ohne Einzelheiten.");
    EXPECT_TRUE(r.asked()[1].details.isEmpty());
}
