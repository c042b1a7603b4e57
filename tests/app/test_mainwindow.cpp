// The main window on a real embedded database: fresh start, menus and
// commands, enable rules and hints, the overview tree and its reloads,
// deleting, the refresh notification, remote support.
#include "apptestutil.h"
#include "datatestutil.h"
#include "exporttestutil.h"
#include "refreshcounter.h"
#include "waituntil.h"
#include "support/folders.h"
#include "support/notifications.h"
#include "app/frmgruppe.h"
#include "app/uebersichtview.h"
#include <QAction>
#include <QDir>
#include <QRegularExpression>
#include <QProcess>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>

using namespace apptest;

namespace {

QStringList menuTexts(const QList<QAction*>& actions)
{
    QStringList out;
    for (QAction* a : actions)
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// What the tool bar's buttons show.
QStringList buttonTexts(const QList<QAction*>& actions)
{
    QStringList out;
    for (QAction* a : actions)
        out << (a->isSeparator() ? QStringLiteral("-") : a->iconText());
    return out;
}

QStringList enabledCommands(const TfrmBlattwerkMain& w)
{
    QStringList out;
    for (QAction* a : {w.actNewGruppe, w.actNewFormular, w.actFillOut, w.actKopie, w.actCsvAusfuellen, w.actEdit,
                       w.actDelete, w.actPreview, w.actPrint, w.actSaveAsPdf, w.actSettings, w.actClose,
                       w.actFernwartung, w.actDownload, w.actInfo})
        if (a->isEnabled())
            out << a->iconText();
    return out;
}

// Creates a group through the dialog as the user would: "Neue Gruppe...",
// type the name, "Übernehmen".
void newGruppeThroughDialog(TfrmBlattwerkMain& w, ScriptedResponder& r, const QString& name)
{
    r.answerWith([name](const nvx::DialogRequest& q) {
        auto* dlg = qobject_cast<TfrmGruppe*>(q.dialog);
        EXPECT_NE(dlg, nullptr);
        dlg->edtBez->setText(name);
        dlg->btnUbernehmen->click();
        return answerOf(dlg->result());
    });
    w.actNewGruppe->trigger();
    processEvents();
}

// A group "Steuer" with the form "Antrag" holding the copies "Erster" and
// "Zweiter", and a group "Leer" without forms.
struct SmallTree {
    int steuer, antrag, erster, zweiter, leer;
    SmallTree()
    {
        steuer = addGruppe("Steuer");
        antrag = addFormular(steuer, "Antrag");
        erster = addInhalt(antrag, "Erster", QDateTime(QDate(2009, 4, 3), QTime(10, 0)));
        zweiter = addInhalt(antrag, "Zweiter", QDateTime(QDate(2010, 12, 24), QTime(18, 30)));
        leer = addGruppe("Leer");
    }
};

} // namespace

using MainWindow = ProgramFixture;

TEST_F(MainWindow, FreshStartCreatesDatabaseWithoutQuestionAndShowsEmptyTree)
{
    EXPECT_TRUE(responder.asked().empty());
    EXPECT_TRUE(dmMain->Connected());
    EXPECT_TRUE(QFile::exists(TdmMain::DefaultDatabaseName()));
    EXPECT_EQ(window->windowTitle(), "NVX-Blattwerk");
    EXPECT_EQ(window->StatusText(), " Datenbank: " + TdmMain::DefaultDatabaseName());
    EXPECT_EQ(window->Model()->rowCount(), 0);
    EXPECT_EQ(window->SelectedNode(), -1);
    EXPECT_EQ(enabledCommands(*window),
              QStringList({"Neue Gruppe...", "Einstellungen...", "Beenden", "Fernwartung starten", "Programupdate",
                           "Über..."}));
    EXPECT_FALSE(window->actPrograminfo->isVisible());
    // No node: the edit and delete commands have no hint.
    EXPECT_EQ(TfrmBlattwerkMain::Hint(window->actEdit), "");
    EXPECT_EQ(TfrmBlattwerkMain::Hint(window->actDelete), "");
    EXPECT_TRUE(window->isMaximized());
}

TEST_F(MainWindow, MenusToolBarAndCommands)
{
    const QList<QAction*> menus = window->menuBar()->actions();
    ASSERT_EQ(menus.size(), 4);
    const QStringList werkzeuge = {
        "Neue Gruppe...", "Neues Formular...", "Neu Ausfüllen...", "-", "Bearbeiten...", "Löschen", "-", "Vorschau",
        "Drucken"};
    // Each menu and item with its underlined letter.
    const QStringList aktionen = {"Neue &Gruppe...",
                                  "Neues &Formular...",
                                  "Formular a&us PDF...",
                                  "Neu &Ausfüllen...",
                                  "&Kopie anlegen",
                                  "Aus &CSV-Datei ausfüllen...",
                                  "-",
                                  "&Bearbeiten...",
                                  "&Löschen",
                                  "-",
                                  "&Vorschau",
                                  "&Drucken",
                                  "Als &PDF speichern..."};
    EXPECT_EQ(menus[0]->text(), "&Datei");
    EXPECT_EQ(menuTexts(menus[0]->menu()->actions()), QStringList({"&Beenden"}));
    EXPECT_EQ(menus[1]->text(), "&Aktionen");
    EXPECT_EQ(menuTexts(menus[1]->menu()->actions()), aktionen);
    EXPECT_EQ(menus[2]->text(), "E&xtra");
    EXPECT_EQ(menuTexts(menus[2]->menu()->actions()),
              QStringList({"&Einstellungen...", "&Druckerausgleich...", "-", "Daten&sicherung...",
                           QString::fromUtf8("Datensicherung &zurückspielen...")}));
    EXPECT_EQ(menus[3]->text(), "&Hilfe");
    EXPECT_EQ(
        menuTexts(menus[3]->menu()->actions()),
        QStringList({"&Fernwartung starten", "-", "Program&update", "-", "&Programinformationen...", "Ü&ber..."}));
    EXPECT_EQ(menuTexts(window->pmUebersicht->actions()), aktionen);
    // The tool bar shows the captions without the menus' letters.
    EXPECT_EQ(buttonTexts(window->tbMain->actions()), werkzeuge);
    EXPECT_EQ(window->tbMain->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);

    struct Command {
        QAction* action;
        const char* hint;
        bool picture;
    };
    const Command commands[] = {
        {window->actNewGruppe, "Neue Gruppe anlegen", true},
        {window->actNewFormular, "Neues Formular anlegen", true},
        {window->actFormularAusPdf, "Neues Formular aus einer PDF-Datei mit ihren Feldern anlegen", false},
        {window->actFillOut, "Formular neu ausfüllen", true},
        {window->actKopie, "Inhalt kopieren", false},
        {window->actCsvAusfuellen, "Formular mit den Zeilen einer CSV-Datei ausfüllen", false},
        {window->actPreview, "Vorschau anzeigen", true},
        {window->actPrint, "Formular drucken", true},
        {window->actSaveAsPdf, "Inhalt als PDF-Datei speichern", false},
        {window->actSettings, "Programmeinstellungen bearbeiten", true},
        {window->actDruckerausgleich, "Druckerausgleich einstellen", false},
        {window->actClose, "Anwendung beenden", false},
        {window->actFernwartung, "Fernwartung starten", false},
        {window->actDownload, "Blattwerk aktualisieren", false},
        {window->actInfo, "Informationen über Blattwerk", true},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.action->iconText().toStdString());
        EXPECT_EQ(TfrmBlattwerkMain::Hint(c.action), QString::fromUtf8(c.hint));
        EXPECT_EQ(c.action->toolTip(), QString::fromUtf8(c.hint));
        EXPECT_EQ(!c.action->icon().isNull(), c.picture);
    }

    // The tree: two movable, resizable columns, whole rows, one at a time.
    QHeaderView* header = window->vstUebersicht->header();
    EXPECT_EQ(window->Model()->headerData(0, Qt::Horizontal).toString(), "Bezeichnung");
    EXPECT_EQ(window->Model()->headerData(1, Qt::Horizontal).toString(), "Erstellt");
    EXPECT_EQ(header->sectionSize(0), 500);
    EXPECT_EQ(header->sectionSize(1), 100);
    EXPECT_TRUE(header->sectionsMovable());
    EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Interactive);
    EXPECT_EQ(window->vstUebersicht->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(window->vstUebersicht->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_FALSE(window->vstUebersicht->expandsOnDoubleClick());
}

TEST_F(MainWindow, GroupsCreatedThroughTheDialogAppearSorted)
{
    newGruppeThroughDialog(*window, responder, "Zeitung");
    EXPECT_EQ(treeLines(*window), QStringList({"Zeitung"}));
    EXPECT_EQ(selectedText(*window), "Zeitung"); // nothing was selected: the first group

    newGruppeThroughDialog(*window, responder, "Ärzte");
    newGruppeThroughDialog(*window, responder, "Bank");
    newGruppeThroughDialog(*window, responder, "Anträge");
    EXPECT_EQ(treeLines(*window), QStringList({"Anträge", "Ärzte", "Bank", "Zeitung"}));
    EXPECT_EQ(selectedText(*window), "Zeitung"); // the new groups are not selected
    EXPECT_EQ(countRows("BLW_GRUPPE", "PROGRAMMID = 9"), 4);
}

TEST_F(MainWindow, TreeShowsThreeLevelsWithDatesAndHidesOtherPrograms)
{
    SmallTree t;
    const QString fifty(50, QChar(0xDC)); // "ÜÜÜ...", sorted after "Steuer"
    const int fiftyId = addGruppe(fifty);
    addGruppe("Fremd", 7);
    window->LoadTree();
    EXPECT_EQ(
        treeLines(*window),
        QStringList({"Leer", "-Steuer", "  +Antrag", "    Erster | 03.04.2009", "    Zweiter | 24.12.2010", fifty}));
    EXPECT_EQ(window->Model()->node(window->Model()->FindByID(fiftyId)).Bezeichnung.size(), 50);
}

TEST_F(MainWindow, SelectionSurvivesReloadOnTheSameIdentifier)
{
    SmallTree t;
    window->LoadTree();
    ASSERT_TRUE(window->SelectByID(t.steuer));
    addGruppe("Anfang"); // sorts before: the row number of "Steuer" changes
    nvx::PostRefreshNotification();
    processEvents();
    EXPECT_EQ(treeLines(*window).first(), "Anfang");
    EXPECT_EQ(selectedText(*window), "Steuer");

    // A selected copy keeps its form expanded and is scrolled into view.
    ASSERT_TRUE(window->SelectByID(t.zweiter));
    window->LoadTree();
    EXPECT_EQ(selectedText(*window), "Zweiter");
    EXPECT_TRUE(treeLines(*window).contains("  -Antrag"));

    // The selected node is gone: the first group is selected.
    TBLWBasis::DeleteByID(TBLWKind::Inhalt, t.zweiter);
    window->LoadTree();
    EXPECT_EQ(selectedText(*window), "Anfang");
}

TEST_F(MainWindow, GroupWithAFormIsExpandedAfterReload)
{
    const int leer = addGruppe("Leer");
    window->LoadTree();
    EXPECT_EQ(treeLines(*window), QStringList({"Leer"}));

    addFormular(leer, "Erstes Formular");
    window->LoadTree();
    EXPECT_EQ(treeLines(*window), QStringList({"-Leer", "  Erstes Formular"}));
    const QModelIndex group = window->Model()->index(0, 0);
    EXPECT_TRUE(window->vstUebersicht->isExpanded(group));

    window->vstUebersicht->collapse(group);
    window->LoadTree();
    EXPECT_TRUE(window->vstUebersicht->isExpanded(window->Model()->index(0, 0)));
}

TEST_F(MainWindow, RememberedCopyIsCentred)
{
    const int g = addGruppe("Gruppe");
    const int f = addFormular(g, "Formular");
    int target = -1;
    for (int i = 0; i < 120; ++i) {
        const int id = addInhalt(f, QStringLiteral("Kopie %1").arg(i, 3, 10, QChar('0')));
        if (i == 90)
            target = id;
    }
    window->resize(600, 400);
    window->LoadTree();
    ASSERT_TRUE(window->SelectByID(target));
    window->vstUebersicht->collapseAll();
    window->vstUebersicht->scrollToTop();
    window->LoadTree();
    processEvents();

    const int node = window->SelectedNode();
    ASSERT_GE(node, 0);
    EXPECT_EQ(window->Model()->node(node).ID, target);
    const QRect r = window->vstUebersicht->visualRect(window->Model()->indexOf(node));
    const int middle = window->vstUebersicht->viewport()->height() / 2;
    EXPECT_LE(std::abs(r.center().y() - middle), r.height());
    EXPECT_GT(window->vstUebersicht->verticalScrollBar()->value(), 0);
}

TEST_F(MainWindow, CommandsFollowTheSelectedKind)
{
    SmallTree t;
    window->LoadTree();
    struct Case {
        int id;
        int gruppe;
        int formular;
        QStringList enabled;
        const char* editHint;
        const char* deleteHint;
    };
    const QStringList always = {"Einstellungen...", "Beenden", "Fernwartung starten", "Programupdate", "Über..."};
    const Case cases[] = {
        {t.steuer, t.steuer, -1,
         QStringList({"Neue Gruppe...", "Neues Formular...", "Bearbeiten...", "Löschen"}) + always, "Gruppe bearbeiten",
         "Gruppe löschen"},
        {t.antrag, t.steuer, t.antrag,
         QStringList({"Neue Gruppe...", "Neues Formular...", "Neu Ausfüllen...", "Aus CSV-Datei ausfüllen...",
                      "Bearbeiten...", "Löschen"})
             + always,
         "Formular bearbeiten", "Formular löschen"},
        {t.erster, t.steuer, t.antrag,
         QStringList({"Neue Gruppe...", "Neues Formular...", "Neu Ausfüllen...", "Kopie anlegen", "Bearbeiten...",
                      "Löschen", "Vorschau", "Drucken", "Als PDF speichern..."})
             + always,
         "Inhalt bearbeiten", "Inhalt löschen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editHint);
        ASSERT_TRUE(window->SelectByID(c.id));
        EXPECT_EQ(window->SelectedGruppeID(), c.gruppe);
        EXPECT_EQ(window->SelectedFormularID(), c.formular);
        QStringList expected = c.enabled;
        EXPECT_EQ(enabledCommands(*window), expected);
        EXPECT_EQ(TfrmBlattwerkMain::Hint(window->actEdit), QString::fromUtf8(c.editHint));
        EXPECT_EQ(window->actEdit->toolTip(), QString::fromUtf8(c.editHint));
        EXPECT_EQ(TfrmBlattwerkMain::Hint(window->actDelete), QString::fromUtf8(c.deleteHint));
    }
    window->vstUebersicht->clearSelection();
    EXPECT_EQ(window->SelectedGruppeID(), -1);
    EXPECT_EQ(window->SelectedFormularID(), -1);
    EXPECT_EQ(TfrmBlattwerkMain::Hint(window->actEdit), "");
}

TEST_F(MainWindow, DeletingAsksAndRemovesTheRowWithWhatHangsBelow)
{
    SmallTree t;
    window->LoadTree();
    struct Case {
        int id;
        const char* question;
        QStringList treeAfter;
    };
    const Case cases[] = {
        {t.erster,
         "Soll der Inhalt \"Erster\" gelöscht werden?",
         {"Leer", "-Steuer", "  +Antrag", "    Zweiter | 24.12.2010"}},
        {t.antrag, "Soll das Formular \"Antrag\" gelöscht werden?", {"Leer", "-Steuer"}},
        {t.steuer, "Soll die Gruppe \"Steuer\" gelöscht werden?", {"Leer"}},
    };
    // Answering No first leaves everything in place.
    ASSERT_TRUE(window->SelectByID(t.steuer));
    responder.answer(nvx::mrNo);
    window->actDelete->trigger();
    EXPECT_EQ(countRows("BLW_GRUPPE"), 2);

    // A second form with a copy in "Steuer", to see the group's cascade.
    const int zweitesFormular = addFormular(t.steuer, "Beiblatt");
    addInhalt(zweitesFormular, "Kopie");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        window->LoadTree();
        ASSERT_TRUE(window->SelectByID(c.id));
        responder.clear();
        responder.answer(nvx::mrYes);
        window->actDelete->trigger();
        ASSERT_EQ(responder.asked().size(), 1u);
        EXPECT_EQ(responder.last().caption, "Bestätigen");
        EXPECT_EQ(responder.last().text, QString::fromUtf8(c.question));
        QStringList tree = treeLines(*window);
        tree.removeAll("  +Beiblatt");
        tree.removeAll("  -Beiblatt");
        tree.removeAll("    Kopie | " + nvx::DateToStr(QDate::currentDate()));
        EXPECT_EQ(tree, c.treeAfter);
    }
    EXPECT_EQ(countRows("BLW_GRUPPE"), 1);
    EXPECT_EQ(countRows("BLW_FORMULAR"), 0);
    EXPECT_EQ(countRows("BLW_INHALT"), 0);
}

// A duplicate keeps the form and the values, takes the first free name of
// the series "(Kopie)", "(Kopie 2)", ... and is selected.
TEST_F(MainWindow, CopyOfAFilledCopyGetsAUniqueNameAndIsSelected)
{
    SmallTree t;
    TBLWInhalt erster;
    erster.Load(t.erster);
    erster.SetDaten("Name=Müller\r\nOrt=Bonn\r\n");
    erster.Save();
    addInhalt(t.antrag, "erster (kopie)"); // taken, whatever the case
    window->LoadTree();

    ASSERT_TRUE(window->SelectByID(t.erster));
    window->actKopie->trigger();
    EXPECT_EQ(selectedText(*window), "Erster (Kopie 2)");
    TBLWInhalt copy;
    copy.Load(window->Model()->node(window->SelectedNode()).ID);
    EXPECT_NE(copy.ID, t.erster);
    EXPECT_EQ(copy.FormularID(), t.antrag);
    EXPECT_EQ(copy.Daten(), erster.Daten());

    ASSERT_TRUE(window->SelectByID(t.erster));
    window->actKopie->trigger();
    EXPECT_EQ(selectedText(*window), "Erster (Kopie 3)");
    EXPECT_EQ(countRows("BLW_INHALT", QStringLiteral("FORMULARID = %1").arg(t.antrag)), 5);
    EXPECT_TRUE(responder.asked().empty());
}

// Another user deleted the copy meanwhile: the message, then the stale
// node leaves the tree.
TEST_F(MainWindow, DeletingARowAnotherUserDeletedReportsItAndReloads)
{
    SmallTree t;
    window->LoadTree();
    ASSERT_TRUE(window->SelectByID(t.erster));
    TBLWBasis::DeleteByID(TBLWKind::Inhalt, t.erster);
    responder.answer(nvx::mrYes).answer(nvx::mrOk);
    window->actDelete->trigger();
    ASSERT_EQ(responder.asked().size(), 2u);
    EXPECT_EQ(responder.last().caption, "NVX-Blattwerk");
    EXPECT_TRUE(responder.last().text.contains("nicht mehr in der Datenbank vorhanden"))
        << responder.last().text.toStdString();
    EXPECT_EQ(treeLines(*window), QStringList({"Leer", "-Steuer", "  +Antrag", "    Zweiter | 24.12.2010"}));
}

// Deleting follows the lost-update rule: a row another user changed since
// the tree was loaded is not deleted; the message says so and the tree shows
// the row as it is now. Deleted again from there, it goes.
TEST_F(MainWindow, DeletingARowAnotherUserChangedIsRefusedAndReloads)
{
    SmallTree t;
    window->LoadTree();
    {
        datatest::Probe other(dmMain->DatabaseName());
        other.exec(QString("UPDATE BLW_INHALT SET DATEN = 'Betrag=12' WHERE ID = %1").arg(t.erster));
        other.exec(QString("UPDATE BLW_FORMULAR SET BEZEICHNUNG = 'Antrag neu' WHERE ID = %1").arg(t.antrag));
    }
    const QStringList stale = treeLines(*window);
    for (const int id : {t.erster, t.antrag}) {
        SCOPED_TRACE(id);
        window->LoadTree();
        ASSERT_TRUE(window->SelectByID(id));
        window->LoadTree(); // keeps the selection, and reads the rows as they are
        {
            datatest::Probe other(dmMain->DatabaseName());
            other.exec(QString("UPDATE BLW_INHALT SET DATEN = 'Betrag=13' WHERE ID = %1").arg(t.erster));
            other.exec(QString("UPDATE BLW_FORMULAR SET GRUPPEID = GRUPPEID WHERE ID = %1").arg(t.antrag));
        }
        responder.clear();
        responder.answer(nvx::mrYes).answer(nvx::mrOk);
        window->actDelete->trigger();
        ASSERT_EQ(responder.asked().size(), 2u);
        EXPECT_EQ(responder.last().caption, "NVX-Blattwerk");
        EXPECT_TRUE(responder.last().text.contains("wurde inzwischen von einem anderen Anwender geändert und darum "
                                                   "nicht gelöscht"))
            << responder.last().text.toStdString();
        EXPECT_EQ(countRows("BLW_INHALT", QString("ID = %1").arg(t.erster)), 1);
    }
    EXPECT_NE(stale, treeLines(*window));
    EXPECT_TRUE(treeLines(*window).join('\n').contains("Antrag neu\n    Erster | 03.04.2009"))
        << treeLines(*window).join('\n').toStdString();

    // Shown as it is now, it is deleted.
    ASSERT_TRUE(window->SelectByID(t.erster));
    responder.answer(nvx::mrYes);
    window->actDelete->trigger();
    EXPECT_EQ(countRows("BLW_INHALT", QString("ID = %1").arg(t.erster)), 0);
}

// The record's number, which the command line takes: in the node's tool
// tip and, for the selected node, in the status line.
TEST_F(MainWindow, NumberOfTheRecordInTheToolTipAndTheStatusLine)
{
    SmallTree t;
    window->LoadTree();
    const struct {
        int id;
        QString text;
    } cases[] = {
        {t.steuer, QString("Gruppe Nr. %1").arg(t.steuer)},
        {t.antrag, QString("Formular Nr. %1").arg(t.antrag)},
        {t.erster, QString("Ausgefülltes Formular Nr. %1").arg(t.erster)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(window->SelectByID(c.id));
        EXPECT_EQ(window->lblNummer->text(), c.text);
        EXPECT_EQ(window->Model()->indexOf(window->SelectedNode()).data(Qt::ToolTipRole).toString(), c.text);
        EXPECT_EQ(window->StatusText(), " Datenbank: " + TdmMain::DefaultDatabaseName());
    }
    window->vstUebersicht->clearSelection();
    EXPECT_EQ(window->lblNummer->text(), "");
}

TEST_F(MainWindow, DoubleClickEditsTheSelectedGroupAndNothingWithoutSelection)
{
    window->vstUebersicht->clearSelection();
    QTest::mouseDClick(window->vstUebersicht->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_TRUE(responder.asked().empty());

    const int id = addGruppe("Alt");
    window->LoadTree();
    responder.answerWith([](const nvx::DialogRequest& q) {
        auto* dlg = qobject_cast<TfrmGruppe*>(q.dialog);
        EXPECT_EQ(dlg->edtBez->text(), "Alt");
        dlg->edtBez->setText("Neu");
        dlg->btnUbernehmen->click();
        return answerOf(dlg->result());
    });
    const QRect row = window->vstUebersicht->visualRect(window->Model()->index(0, 0));
    QTest::mouseDClick(window->vstUebersicht->viewport(), Qt::LeftButton, {}, row.center());
    processEvents();
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.last().caption, "Gruppe \"Alt\" bearbeiten");
    EXPECT_EQ(treeLines(*window), QStringList({"Neu"}));
    EXPECT_EQ(window->Model()->node(window->SelectedNode()).ID, id);
}

TEST_F(MainWindow, RefreshNotificationReloadsWhileAModalWindowIsOpen)
{
    responder.answerWith([this](const nvx::DialogRequest&) {
        // Another window stores a group while the about box is open.
        addGruppe("Während");
        nvx::PostRefreshNotification();
        QCoreApplication::processEvents(); // the modal window's own loop
        EXPECT_EQ(treeLines(*window), QStringList({"Während"}));
        return answerOf(QDialog::Accepted);
    });
    window->actInfo->trigger();
    EXPECT_EQ(responder.last().kind, nvx::DialogRequest::Window);
    EXPECT_EQ(treeLines(*window), QStringList({"Während"}));
}

TEST_F(MainWindow, RemoteSupportStartsTheClientOrSaysItCannot)
{
    const QString program = TfrmBlattwerkMain::RemoteSupportProgram();
    ASSERT_FALSE(QFile::exists(program));
    responder.answer(nvx::mrOk);
    window->actFernwartung->trigger();
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.last().caption, "Fehler");
    EXPECT_EQ(responder.last().text, "Die Fernwartung konnte nicht gestartet werden.");

    // A client that exists is started.
    const QString marker = QDir::temp().filePath("fernwartung-lief");
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    responder.clear();
    window->actFernwartung->trigger();
    EXPECT_TRUE(responder.asked().empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 10000));
}

TEST(MainWindowUnreachable, OpensWithEmptyTreeAndNamesTheDatabase)
{
    // The settings name a server that refuses the connection.
    const QString database = QStringLiteral("127.0.0.1/1:/var/lib/blattwerk/fehlt.fdb");
    nvx::TBlattwerkSettings s;
    s.Database = database;
    nvx::WriteSettings(s);

    ScriptedResponder responder;
    responder.answer(nvx::mrOk); // the connection error with its details
    nvx::TApplication::SetTitle(QStringLiteral("NVX-Blattwerk"));
    TfrmBlattwerkMain window;
    TdmMain dm;
    window.show();
    processEvents();
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_FALSE(responder.last().details.isEmpty());
    EXPECT_FALSE(dm.Connected());
    EXPECT_EQ(window.Model()->rowCount(), 0);
    EXPECT_EQ(window.StatusText(), " Datenbank: " + database);
    EXPECT_EQ(enabledCommands(window),
              QStringList({"Einstellungen...", "Beenden", "Fernwartung starten", "Programupdate", "Über..."}));
}

// With an empty tree no selection changes: the enable rules follow every
// open, create and failure of the connection all the same.
TEST(MainWindowReconnect, NewGroupFollowsTheConnectionWithAnEmptyTree)
{
    const QString folder = testenv::makeDir("spaeter");
    nvx::TBlattwerkSettings s;
    s.Database = folder + "/Spaeter.gdb";
    nvx::WriteSettings(s);

    ScriptedResponder responder;
    responder.answer(nvx::mrNo); // "... wurde nicht gefunden. Jetzt erstellen?"
    nvx::TApplication::SetTitle(QStringLiteral("NVX-Blattwerk"));
    TfrmBlattwerkMain window;
    TdmMain dm;
    window.show();
    processEvents();
    ASSERT_FALSE(dm.Connected());
    EXPECT_FALSE(window.actNewGruppe->isEnabled());

    dm.CreateNewDatabase(folder + "/Spaeter.gdb");
    ASSERT_TRUE(dm.Connected());
    EXPECT_TRUE(window.actNewGruppe->isEnabled());

    responder.answer(nvx::mrNo);
    dm.OpenDatabase(folder + "/Fehlt.gdb");
    EXPECT_FALSE(window.actNewGruppe->isEnabled());

    responder.answer(nvx::mrYes);
    dm.OpenDatabase(folder + "/Neu.gdb");
    EXPECT_TRUE(window.actNewGruppe->isEnabled());
    EXPECT_EQ(responder.asked().size(), 3u);
}

TEST(OverviewModel, PicturesAndNameLimit)
{
    struct Case {
        quint8 typ;
        bool selected, expanded;
        int picture;
    };
    const Case cases[] = {{0, false, false, 0}, {0, true, false, 1}, {0, false, true, 6}, {0, true, true, 7},
                          {1, false, false, 2}, {1, true, false, 3}, {1, false, true, 2}, {1, true, true, 3},
                          {2, false, false, 4}, {2, true, false, 5}, {2, false, true, 4}, {2, true, true, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(NodePictureIndex(c.typ, c.selected, c.expanded), c.picture) << int(c.typ) << c.selected << c.expanded;

    // The view asks the icon with the node's state: selected is the Selected
    // mode, an expanded node the On state.
    TUebersichtModel model;
    model.beginLoad();
    const int g = model.AddNode(-1, {ntGruppe, 1, QString(60, 'x'), {}});
    model.AddNode(g, {ntFormular, 2, "F", {}});
    model.endLoad();
    EXPECT_EQ(model.node(g).Bezeichnung, QString(50, 'x'));
    const QIcon icon = model.index(0, 0).data(Qt::DecorationRole).value<QIcon>();
    const QImage openSelected = icon.pixmap(16, 16, QIcon::Selected, QIcon::On).toImage();
    const QImage closed = icon.pixmap(16, 16, QIcon::Normal, QIcon::Off).toImage();
    EXPECT_EQ(openSelected, TreePicture(7).pixmap(16, 16).toImage());
    EXPECT_EQ(closed, TreePicture(0).pixmap(16, 16).toImage());
    EXPECT_FALSE(model.index(0, 1).data(Qt::DecorationRole).isValid());
}

// "Als PDF speichern..." on a copy asks whether the background that is not
// printed goes into the file, then for the file; the values are text in it.
TEST_F(MainWindow, SaveCopyAsPdfAsksForBackgroundsThenForTheFile)
{
    SmallTree t;
    TBLWFormular form;
    form.Load(t.antrag);
    form.SetDaten(exporttest::SampleFormText());
    form.Save();
    TBLWInhalt erster;
    erster.Load(t.erster);
    erster.SetDaten("Name=Müller\r\nOrt=Bonn\r\n");
    erster.Save();
    window->LoadTree();
    ASSERT_TRUE(window->SelectByID(t.erster));

    const QString pdf = testenv::root() + "/erster.pdf";
    responder.answer(nvx::mrNo).answerFile(pdf);
    window->actSaveAsPdf->trigger();
    ASSERT_EQ(responder.asked().size(), 2u);
    EXPECT_EQ(responder.asked()[0].kind, nvx::DialogRequest::Message);
    EXPECT_EQ(responder.asked()[1].kind, nvx::DialogRequest::SaveFile);
    EXPECT_EQ(responder.asked()[1].caption, "Als PDF speichern");
    EXPECT_EQ(responder.asked()[1].proposedFile, QDir::home().filePath("Erster.pdf"));
    const auto pages = rt::ReadPdf(pdf);
    ASSERT_EQ(pages.size(), 2u);
    const QRectF name = rt::FindText(pages[0], "Müller");
    ASSERT_FALSE(name.isNull());
    EXPECT_NEAR(name.left(), 20, 0.3);
    EXPECT_NEAR(name.top(), 30, 0.3);
    EXPECT_LT(rt::RedShare(rt::RenderPdfPage(pdf, 0, 18)), 0.01);

    // Cancelling the question writes nothing.
    QFile::remove(pdf);
    responder.clear();
    responder.answer(nvx::mrCancel);
    window->actSaveAsPdf->trigger();
    EXPECT_EQ(responder.asked().size(), 1u);
    EXPECT_FALSE(QFile::exists(pdf));
}

// Several copies selected with Ctrl and Shift click are printed in one job
// and written to one PDF file, in the tree's order; deleting them asks
// once. The commands that edit need exactly one node.
TEST_F(MainWindow, SeveralCopiesPrintSaveAndDeleteTogether)
{
    SmallTree t;
    TBLWFormular form;
    form.Load(t.antrag);
    form.SetDaten(exporttest::SampleFormText());
    form.Save();
    for (const auto& [id, name] : {std::pair{t.erster, "Müller"}, std::pair{t.zweiter, "Schmidt"}}) {
        TBLWInhalt copy;
        copy.Load(id);
        copy.SetDaten(QStringLiteral("Name=%1\r\n").arg(QString::fromUtf8(name)));
        copy.Save();
    }
    window->LoadTree();
    ASSERT_TRUE(window->SelectByID(t.zweiter));
    // Ctrl and click on the first copy adds it.
    TUebersichtView* view = window->vstUebersicht;
    const QModelIndexList erster = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, "Erster", 1,
                                                        Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(erster.size(), 1);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, view->visualRect(erster[0]).center());
    processEvents();
    EXPECT_EQ(window->SelectedInhaltIDs(), QList<int>({t.erster, t.zweiter}));
    EXPECT_EQ(window->SelectedNode(), -1);
    EXPECT_FALSE(window->actEdit->isEnabled());
    EXPECT_FALSE(window->actPreview->isEnabled());
    EXPECT_FALSE(window->actFillOut->isEnabled());
    EXPECT_TRUE(window->actPrint->isEnabled());
    EXPECT_TRUE(window->actSaveAsPdf->isEnabled());
    EXPECT_TRUE(window->actDelete->isEnabled());

    // One PDF file, the copies in the tree's order.
    const QString pdf = testenv::root() + "/beide.pdf";
    responder.answer(nvx::mrNo).answerFile(pdf);
    window->actSaveAsPdf->trigger();
    ASSERT_EQ(responder.asked().size(), 2u);
    EXPECT_EQ(responder.asked()[1].proposedFile, QDir::home().filePath("2 ausgefüllte Formulare.pdf"));
    auto pages = rt::ReadPdf(pdf);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_FALSE(rt::FindText(pages[0], "Müller").isNull());
    EXPECT_FALSE(rt::FindText(pages[2], "Schmidt").isNull());

    // One print job.
    const QString printed = testenv::root() + "/beide-gedruckt.pdf";
    responder.clear();
    responder.answerWith([&](const nvx::DialogRequest& q) {
        EXPECT_EQ(q.kind, nvx::DialogRequest::Print);
        EXPECT_EQ(q.pageCount, 4);
        q.printer->setOutputFileName(printed);
        return nvx::DialogAnswer{1, {}, {}};
    });
    window->actPrint->trigger();
    EXPECT_EQ(responder.asked().size(), 1u);
    pages = rt::ReadPdf(printed);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_FALSE(rt::FindText(pages[0], "Müller").isNull());
    EXPECT_FALSE(rt::FindText(pages[2], "Schmidt").isNull());

    // One question for both; No keeps them.
    responder.clear();
    responder.answer(nvx::mrNo);
    window->actDelete->trigger();
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.asked()[0].text, "Sollen diese 2 Inhalte gelöscht werden?\r\rErster\rZweiter");
    EXPECT_EQ(countRows("BLW_INHALT"), 2);
    responder.answer(nvx::mrYes);
    window->actDelete->trigger();
    EXPECT_EQ(responder.asked().size(), 2u);
    EXPECT_EQ(countRows("BLW_INHALT"), 0);
    EXPECT_FALSE(treeLines(*window).join('|').contains("Erster"));
}

// --- a form's copies read when wanted -----------------------------------------

namespace {

int nodeOfID(const TfrmBlattwerkMain& w, int id)
{
    return w.Model()->FindByID(id);
}

} // namespace

// The reload reads groups and forms; a form's copies are read when it is
// opened or one of them is selected, also one that is new in the database.
TEST_F(MainWindow, CopiesAreReadWhenTheirFormIsOpenedOrSelected)
{
    SmallTree t;
    const int beiblatt = addFormular(t.steuer, "Beiblatt");
    const int zettel = addInhalt(beiblatt, "Zettel");
    window->LoadTree();
    const int antrag = nodeOfID(*window, t.antrag);
    ASSERT_GE(antrag, 0);
    EXPECT_TRUE(window->Model()->CopiesUnread(antrag));
    EXPECT_TRUE(window->Model()->CopiesUnread(nodeOfID(*window, beiblatt)));
    EXPECT_LT(nodeOfID(*window, t.erster), 0);
    // The expand button is there before anything is read.
    EXPECT_TRUE(window->Model()->hasChildren(window->Model()->indexOf(antrag)));

    window->vstUebersicht->expand(window->Model()->indexOf(antrag));
    processEvents();
    EXPECT_FALSE(window->Model()->CopiesUnread(antrag));
    EXPECT_GE(nodeOfID(*window, t.erster), 0);
    EXPECT_TRUE(window->Model()->CopiesUnread(nodeOfID(*window, beiblatt)));

    // Selected by its identifier (a save, a copy, the command line's number).
    ASSERT_TRUE(window->SelectByID(zettel));
    EXPECT_EQ(selectedText(*window), "Zettel");
    EXPECT_EQ(window->SelectedFormularID(), beiblatt);
    EXPECT_EQ(window->SelectedGruppeID(), t.steuer);

    // A copy stored meanwhile, selected after the reload its save brings
    // (as a duplicate is).
    const int neu = addInhalt(t.antrag, "Neuer");
    window->LoadTree();
    EXPECT_TRUE(window->SelectByID(neu));
    EXPECT_EQ(selectedText(*window), "Neuer");
    EXPECT_FALSE(window->SelectByID(999999));
}

// Type-ahead goes through the whole tree in its order, the copies of
// collapsed forms included, and opens the form of what it finds.
TEST_F(MainWindow, TypeAheadFindsACopyOfAnUnexpandedForm)
{
    SmallTree t;
    const int beiblatt = addFormular(t.steuer, "Beiblatt");
    addInhalt(beiblatt, "Zettel");
    addInhalt(beiblatt, "Ärger");
    window->LoadTree();
    window->activateWindow();
    window->vstUebersicht->setFocus();
    ASSERT_TRUE(window->SelectByID(t.leer));
    ASSERT_TRUE(window->Model()->CopiesUnread(nodeOfID(*window, t.antrag)));
    struct Case {
        const char* typed;
        const char* selected;
    };
    const Case cases[] = {
        {"zw", "Zweiter"}, // a copy of the collapsed "Antrag"
        {"är", "Ärger"}, // of the collapsed "Beiblatt", ignoring case, umlauts too
        {"ze", "Zettel"}, // after a pause: a new search, from the next node on
        {"l", "Leer"}, // round to the top
        {"s", "Steuer"},   {"s", "Steuer"}, // the only node with "s"
        {"x", "Steuer"}, // nothing found: the selection stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        for (const QChar ch : QString::fromUtf8(c.typed))
            QTest::sendKeyEvent(QTest::Click, window->vstUebersicht, Qt::Key(ch.toUpper().unicode()), QString(ch),
                                Qt::NoModifier);
        processEvents();
        EXPECT_EQ(selectedText(*window), QString::fromUtf8(c.selected));
        const QModelIndex current = window->vstUebersicht->currentIndex();
        for (QModelIndex p = current.parent(); p.isValid(); p = p.parent())
            EXPECT_TRUE(window->vstUebersicht->isExpanded(p));
    }
}

// A refresh (a save here or by another user) keeps the forms the user
// opened, with their copies read anew, and the selection, several selected
// copies included.
TEST_F(MainWindow, RefreshKeepsAnOpenFormsCopiesAndTheSelection)
{
    SmallTree t;
    const int beiblatt = addFormular(t.steuer, "Beiblatt");
    addInhalt(beiblatt, "Zettel");
    window->LoadTree();
    window->vstUebersicht->expand(window->Model()->indexOf(nodeOfID(*window, t.antrag)));
    ASSERT_TRUE(window->SelectByID(t.leer));

    addInhalt(t.antrag, "Dritter"); // another user
    nvx::PostRefreshNotification();
    processEvents();
    EXPECT_EQ(selectedText(*window), "Leer");
    const QString today = nvx::DateToStr(QDate::currentDate());
    EXPECT_EQ(treeLines(*window),
              QStringList({"Leer", "-Steuer", "  -Antrag", "    Dritter | " + today, "    Erster | 03.04.2009",
                           "    Zweiter | 24.12.2010", "  +Beiblatt", "    Zettel | " + today}));

    // Two copies selected, the second one current.
    QItemSelectionModel* selection = window->vstUebersicht->selectionModel();
    ASSERT_TRUE(window->SelectByID(t.erster));
    selection->setCurrentIndex(window->Model()->indexOf(nodeOfID(*window, t.zweiter)),
                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(window->SelectedInhaltIDs(), QList<int>({t.erster, t.zweiter}));
    window->LoadTree();
    EXPECT_EQ(window->SelectedInhaltIDs(), QList<int>({t.erster, t.zweiter}));
    EXPECT_EQ(window->Model()->nodeOf(window->vstUebersicht->currentIndex()), nodeOfID(*window, t.zweiter));
}

// A form whose copies cannot be read when the view opens it: the error box
// once the view is done, and the form stays without copies, no crash.
TEST(OverviewModel, ACopyReaderErrorIsShownAfterTheView)
{
    ScriptedResponder responder;
    TUebersichtModel model;
    int reads = 0;
    model.SetCopyReader([&](int formularId) -> std::vector<TNodeRecord> {
        ++reads;
        if (formularId == 3)
            throw nvx::Exception("Die Verbindung ist unterbrochen.");
        return {{ntInhalt, 10 * formularId, "Kopie", {}}};
    });
    model.beginLoad();
    const int g = model.AddNode(-1, {ntGruppe, 1, "G", {}});
    const int good = model.AddNode(g, {ntFormular, 2, "F", {}}, true);
    const int bad = model.AddNode(g, {ntFormular, 3, "H", {}}, true);
    model.endLoad();
    EXPECT_EQ(reads, 0);
    EXPECT_TRUE(model.hasChildren(model.indexOf(bad)));
    EXPECT_EQ(model.rowCount(model.indexOf(good)), 1);
    EXPECT_EQ(model.rowCount(model.indexOf(good)), 1); // read once
    EXPECT_EQ(model.rowCount(model.indexOf(bad)), 0);
    EXPECT_EQ(model.rowCount(model.indexOf(bad)), 0);
    EXPECT_EQ(reads, 2);
    EXPECT_TRUE(responder.asked().empty());
    responder.answer(nvx::mrOk);
    processEvents();
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_TRUE(responder.last().text.contains("Verbindung")) << responder.last().text.toStdString();
    EXPECT_GE(model.FindByID(20), 0);
}

// Copies that the command line stores beside the open program, on its
// embedded database, show in the tree by themselves; the selected copy and
// its open form stay.
TEST_F(MainWindow, CopiesTheCommandLineStoresShowInTheTree)
{
    const int steuer = addGruppe("Steuer");
    TBLWFormular form;
    form.SetBezeichnung("Antrag");
    form.SetGruppeID(steuer);
    form.SetDaten(exporttest::SampleFormText());
    form.Save();
    const int erster = addInhalt(form.ID, "Erster");
    window->LoadTree();
    ASSERT_TRUE(window->SelectByID(erster));
    processEvents();

    const QString dir = testenv::makeDir("nebenher");
    {
        QFile csv(dir + "/zeilen.csv");
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write("Name;Betrag;Ort\r\nAnna;1,00;Bonn\r\nBerta;2,00;Ulm\r\n");
    }
    QProcess cli;
    cli.start(QStringLiteral(BLW_EXPORT_EXE),
              {"--database", dataModule->DatabaseName(), "--form", QString::number(form.ID), "--csv",
               dir + "/zeilen.csv", "--output", dir + "/zeilen.pdf", "--store", "Name"});
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();

    const auto shown = [&] {
        const QStringList lines = treeLines(*window);
        return lines.filter(QRegularExpression("^    (Anna|Berta) \\|")).size() == 2;
    };
    // No reload by hand: the tree hears of the stored copies.
    EXPECT_TRUE(waitUntil(shown, 10000)) << treeLines(*window).join('\n').toStdString();
    EXPECT_EQ(selectedText(*window), "Erster");
    EXPECT_TRUE(treeLines(*window).contains("  -Antrag"));
}

// A save of this program reloads the tree once: the database's word of the
// same save, a moment later, leaves the tree alone. A change of another
// process that comes in that moment shows all the same.
TEST_F(MainWindow, OwnSaveReloadsTheTreeOnceAndAChangeBesideItShows)
{
    ASSERT_TRUE(waitUntil([&] { return dataModule->WatchesOverview(); }, 10000));
    RefreshCounter told(nvx::BLW_OVERVIEWCHANGED);
    const int steuer = addGruppe("Steuer");
    addInhalt(addFormular(steuer, "Antrag"), "Erster");
    window->LoadTree();
    window->SelectByID(queryInt("SELECT ID FROM BLW_INHALT"));
    ASSERT_TRUE(waitUntil([&] { return told.count > 0; }, 10000)); // the watch's first answer
    QTest::qWait(300);
    int loads = 0;
    QObject::connect(window->Model(), &QAbstractItemModel::modelReset, window.get(), [&] { ++loads; });
    datatest::Probe other(dataModule->DatabaseName());

    struct Case {
        const char* what;
        QString own; // a group this program stores
        QString others; // a group another connection stores meanwhile, if any
        int loads;
    };
    for (const Case& c : {Case{"own save", "Eigene", {}, 1}, Case{"own save and another's", "Zweite", "Fremde", 2}}) {
        SCOPED_TRACE(c.what);
        loads = 0;
        told.count = 0;
        addGruppe(c.own);
        nvx::PostRefreshNotification();
        processEvents();
        EXPECT_EQ(loads, 1);
        if (!c.others.isEmpty())
            other.exec(
                QString("INSERT INTO BLW_GRUPPE (ID, PROGRAMMID, BEZEICHNUNG) VALUES (GEN_ID(NEXTID, 1), 9, '%1')")
                    .arg(c.others));
        const auto shown = [&] {
            const QStringList lines = treeLines(*window);
            return lines.contains(c.own) && (c.others.isEmpty() || lines.contains(c.others));
        };
        EXPECT_TRUE(waitUntil([&] { return told.count > 0 && shown(); }, 10000))
            << treeLines(*window).join('\n').toStdString();
        QTest::qWait(300); // and whatever else would come of it
        EXPECT_EQ(loads, c.loads);
        EXPECT_EQ(selectedText(*window), "Erster");
    }
}
