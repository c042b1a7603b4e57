#include "scriptedresponder.h"
#include "support/application.h"
#include "support/exception.h"
#include "support/messages.h"
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace nvx;

TEST(DefaultErrorBox, AppendsFullStopAfterCharactersSortingAfterIt)
{
    const struct { const char* in; const char* out; } cases[] = {
        {"Fehler", "Fehler."}, {"Fehler.", "Fehler."}, {"Wirklich?", "Wirklich?."}, {"Achtung!", "Achtung!"},
        {"Zeile 3", "Zeile 3."}, {"(x)", "(x)"}, {"", ""}, {"Größe ß", "Größe ß."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultErrorText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// An exception escaping an event handler reaches the default error box with
// the application title as caption, and the program goes on.
TEST(DefaultErrorBox, ExceptionFromEventHandlerIsShownAndProgramGoesOn)
{
    TApplication::SetTitle("NVX-Blattwerk");
    ScriptedResponder r;
    r.answer(mrOk);
    QPushButton button("Los");
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        if (++clicks == 1)
            throw Exception("Die Datenbank ist nicht erreichbar");
    });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_EQ(r.asked().size(), 1u);
    EXPECT_EQ(r.asked()[0].caption, "NVX-Blattwerk");
    EXPECT_EQ(r.asked()[0].text, "Die Datenbank ist nicht erreichbar.");
    EXPECT_EQ(r.asked()[0].type, TMsgDlgType::mtError);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(r.asked().size(), 1u);
}

TEST(MessageBoxes, CaptionsIconsButtonsAndResults)
{
    ScriptedResponder r;
    r.answer(mrOk).answer(mrOk).answer(mrOk).answer(mrOk);
    ShowInformation("i");
    ShowInformationCaption("Titel", "i2");
    ShowError("e");
    ShowErrorCaption("Eigener Titel", "e2");
    const struct { TMsgDlgType type; const char* caption; const char* text; } expected[] = {
        {TMsgDlgType::mtInformation, "Informationen", "i"}, {TMsgDlgType::mtInformation, "Titel", "i2"},
        {TMsgDlgType::mtError, "Fehler", "e"}, {TMsgDlgType::mtError, "Eigener Titel", "e2"}};
    ASSERT_EQ(r.asked().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.asked()[i].type, expected[i].type);
        EXPECT_EQ(r.asked()[i].caption, QString::fromUtf8(expected[i].caption));
        EXPECT_EQ(r.asked()[i].text, expected[i].text);
        EXPECT_EQ(r.asked()[i].buttons, QStringList{"OK"});
    }
}

TEST(MessageBoxes, Questions)
{
    ScriptedResponder r;
    r.answer(mrYes).answer(mrNo);
    EXPECT_TRUE(AskYesNo("Weiter?"));
    EXPECT_FALSE(AskYesNo("Weiter?"));
    EXPECT_EQ(r.asked()[0].caption, QString::fromUtf8("Bestätigen"));
    EXPECT_EQ(r.asked()[0].type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(r.asked()[0].buttons, (QStringList{"&Ja", "&Nein"}));

    r.clear();
    r.answer(mrCancel).answer(mrNo).answer(mrYes);
    EXPECT_EQ(AskYesNoCancel("Speichern?", true), mrCancel);
    EXPECT_EQ(AskYesNoCancel("Speichern?", false), mrNo);
    EXPECT_EQ(AskYesNoCancel("Speichern?"), mrYes);
    EXPECT_EQ(r.asked()[0].buttons, (QStringList{"&Ja", "&Nein", "Abbrechen"}));
    EXPECT_EQ(r.asked()[1].buttons, (QStringList{"&Ja", "&Nein"}));
}

TEST(MessageBoxes, StandardTextsOfButtonsAndCaptions)
{
    const QStringList captions = {"&Ja", "&Nein", "OK", "Abbrechen", "&Abbrechen", "&Wiederholen",
                                  "&Ignorieren", "&Alle", "&Alle Nein", "A&lle Ja", "&Hilfe"};
    const int results[] = {6, 7, 1, 2, 3, 4, 5, 8, 9, 10, 0};
    for (int i = 0; i <= int(TMsgDlgBtn::mbHelp); ++i) {
        EXPECT_EQ(ButtonCaption(TMsgDlgBtn(i)), captions[i]);
        EXPECT_EQ(ModalResultOf(TMsgDlgBtn(i)), results[i]);
    }
    EXPECT_EQ(StandardCaption(TMsgDlgType::mtWarning), "Warnung");
    EXPECT_EQ(StandardCaption(TMsgDlgType::mtError), "Fehler");
    EXPECT_EQ(StandardCaption(TMsgDlgType::mtInformation), "Informationen");
    EXPECT_EQ(StandardCaption(TMsgDlgType::mtConfirmation), QString::fromUtf8("Bestätigen"));
    EXPECT_EQ(StripAccelerators("A&lle Ja && mehr"), "Alle Ja & mehr");
}
