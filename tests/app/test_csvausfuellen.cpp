// "Aus CSV-Datei ausfüllen..." as the user meets it: the preview of the
// first rows with the fields that match and those that do not, the
// choices, the run with its result, and stopping a run.
#include "apptestutil.h"
#include "app/frmcsvausfuellen.h"
#include "exporttestutil.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QElapsedTimer>
#include "support/terminationsignals.h"
#include <csignal>
#include <unistd.h>

using namespace apptest;

namespace {

// A form with the fields Name, Betrag and Ort, and a CSV file for it.
struct CsvTree {
    int steuer, antrag;
    QString csv;
    CsvTree(const QByteArray& content)
    {
        steuer = addGruppe("Steuer");
        antrag = addFormular(steuer, "Antrag");
        TBLWFormular form;
        form.Load(antrag);
        form.SetDaten(exporttest::SampleFormText());
        form.Save();
        csv = testenv::makeDir("csv") + "/werte.csv";
        QFile f(csv);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
};

QString headerText(const QTableWidget* t, int c)
{
    return t->horizontalHeaderItem(c)->text();
}

} // namespace

class CsvAusfuellen : public ProgramFixture {
protected:
    // Chooses csv in the file dialog, then lets act work the window that
    // opens; the window's result is its answer.
    void onBatchWindow(const QString& csv, std::function<void(TfrmCsvAusfuellen&)> act)
    {
        responder.answerFile(csv);
        responder.answerWith([act](const nvx::DialogRequest& q) {
            auto* dlg = qobject_cast<TfrmCsvAusfuellen*>(q.dialog);
            EXPECT_NE(dlg, nullptr);
            if (!dlg)
                return answerOf(0);
            act(*dlg);
            return answerOf(dlg->result());
        });
    }
};

TEST_F(CsvAusfuellen, PreviewChoicesAndRunStoreAndPrintEveryGoodRow)
{
    QByteArray content = "name;Ort;Telefon\r\n";
    for (int i = 1; i <= 12; ++i)
        content += QString("Person %1;Ort %1;0%1\r\n").arg(i).toUtf8();
    content += "Kaputt\r\n";
    CsvTree t(content);
    window->LoadTree();
    ASSERT_TRUE(window->SelectByID(t.antrag));
    ASSERT_TRUE(window->actCsvAusfuellen->isEnabled());

    const QString pdf = testenv::root() + "/alle.pdf";
    onBatchWindow(t.csv, [&](TfrmCsvAusfuellen& dlg) {
        EXPECT_EQ(dlg.windowTitle(), "Aus CSV-Datei ausfüllen: Antrag");
        EXPECT_TRUE(dlg.lblDatei->text().contains("12 Zeilen mit Werten")) << dlg.lblDatei->text().toStdString();
        EXPECT_EQ(dlg.tblVorschau->rowCount(), TfrmCsvAusfuellen::kPreviewRows);
        EXPECT_EQ(dlg.tblVorschau->columnCount(), 3);
        EXPECT_EQ(headerText(dlg.tblVorschau, 0), "name");
        EXPECT_TRUE(dlg.tblVorschau->horizontalHeaderItem(0)->font().bold());
        EXPECT_TRUE(dlg.tblVorschau->horizontalHeaderItem(2)->font().italic());
        EXPECT_EQ(dlg.tblVorschau->item(1, 1)->text(), "Ort 2");
        EXPECT_EQ(dlg.lblFelder->text(),
                  "Felder mit Spalte: Name, Ort\nFelder ohne Spalte (bleiben leer): Betrag\n"
                  "Spalten ohne Feld (werden nicht verwendet): Telefon");
        EXPECT_EQ(dlg.lstFehler->count(), 1);
        EXPECT_TRUE(dlg.lstFehler->item(0)->text().startsWith("Zeile 14: "));

        dlg.chkSpeichern->setChecked(true);
        dlg.cbxNameSpalte->setCurrentText("name");
        EXPECT_TRUE(dlg.chkPdf->isChecked());
        responder.answerFile(pdf);
        dlg.btnAusfuellen->click();
        EXPECT_EQ(dlg.lblFortschritt->text(),
                  "12 von 12 Zeilen ausgefüllt, 12 als ausgefülltes Formular gespeichert. Die PDF-Datei ist "
                  "geschrieben. Übersprungen: 1 Zeilen (siehe Liste).");
        EXPECT_FALSE(dlg.btnAusfuellen->isEnabled());
        EXPECT_EQ(dlg.btnAbbrechen->text(), "Schließen");
        dlg.btnAbbrechen->click();
    });
    window->actCsvAusfuellen->trigger();
    processEvents();

    EXPECT_EQ(responder.pending(), 0u);
    EXPECT_EQ(countRows("BLW_INHALT", QString("FORMULARID = %1").arg(t.antrag)), 12);
    EXPECT_EQ(rt::ReadPdf(pdf).size(), 24u);
    EXPECT_TRUE(treeLines(*window).contains("    Person 12 | " + nvx::DateToStr(QDate::currentDate())))
        << treeLines(*window).join('\n').toStdString();
}

// "Abbrechen" half-way through stops the run: nothing is stored, not even
// the rows done before, and no PDF file is written; the window says so.
TEST_F(CsvAusfuellen, CancelStopsTheRun)
{
    CsvTree t("Name\nA\nB\nC\nD\n");
    window->LoadTree();
    ASSERT_TRUE(window->SelectByID(t.antrag));
    const QString pdf = testenv::root() + "/abbruch.pdf";
    onBatchWindow(t.csv, [&](TfrmCsvAusfuellen& dlg) {
        dlg.chkSpeichern->setChecked(true);
        responder.answerFile(pdf);
        // Pressed when two of the four rows are done.
        QObject::connect(dlg.pbFortschritt, &QProgressBar::valueChanged, &dlg, [&dlg](int done) {
            if (done == 2)
                dlg.btnAbbrechen->click();
        });
        dlg.btnAusfuellen->click();
        EXPECT_TRUE(dlg.Result().Cancelled);
        EXPECT_EQ(dlg.Result().Done, 2);
        EXPECT_EQ(dlg.lblFortschritt->text(),
                  "Abgebrochen: es wurde nichts gespeichert und keine PDF-Datei geschrieben.");
        // The bar stays where the run stopped.
        EXPECT_EQ(dlg.pbFortschritt->value(), 2);
        EXPECT_EQ(dlg.pbFortschritt->maximum(), 4);
        dlg.btnAbbrechen->click();
    });
    window->actCsvAusfuellen->trigger();
    EXPECT_EQ(countRows("BLW_INHALT", QString("FORMULARID = %1").arg(t.antrag)), 0);
    EXPECT_FALSE(QFile::exists(pdf));
}

// The same file filled in again: before anything is stored the window asks
// once what to do with the rows stored already, and does it; "Abbrechen"
// leaves the window open with nothing done.
TEST_F(CsvAusfuellen, RerunAsksOnceSkipReplaceAddOrCancel)
{
    CsvTree t("Name;Ort\nAnna;Bonn\nBerta;Köln\n");
    window->LoadTree();
    ASSERT_TRUE(window->SelectByID(t.antrag));
    const auto run = [&](std::optional<int> answer, const QString& result) {
        onBatchWindow(t.csv, [&](TfrmCsvAusfuellen& dlg) {
            dlg.chkSpeichern->setChecked(true);
            dlg.cbxNameSpalte->setCurrentText("Name");
            dlg.chkPdf->setChecked(false);
            const std::size_t asked = responder.asked().size();
            if (answer)
                responder.answer(*answer);
            dlg.btnAusfuellen->click();
            if (answer) {
                EXPECT_EQ(responder.asked().size(), asked + 1);
                const nvx::DialogRequest& question = responder.asked().at(asked);
                EXPECT_EQ(question.caption, "Schon gespeichert");
                EXPECT_EQ(question.text,
                          "Unter dem Formular „Antrag“ gibt es schon Kopien von 2 Zeilen dieser Datei: "
                          "„Anna“, „Berta“.\r\nWas soll mit diesen Zeilen geschehen?");
                EXPECT_EQ(question.buttons,
                          QStringList({"&Überspringen", "&Ersetzen", "&Zusätzlich anlegen", "Abbrechen"}));
            } else {
                EXPECT_EQ(responder.asked().size(), asked);
            }
            EXPECT_EQ(dlg.lblFortschritt->text(), result);
            // After "Abbrechen" nothing ran and the choices stay open.
            EXPECT_EQ(dlg.btnAusfuellen->isEnabled(), result.isEmpty());
            dlg.btnAbbrechen->click();
        });
        window->actCsvAusfuellen->trigger();
        processEvents();
        EXPECT_EQ(responder.pending(), 0u);
    };
    const QString where = QString("FORMULARID = %1").arg(t.antrag);
    run(std::nullopt, "2 von 2 Zeilen ausgefüllt, 2 als ausgefülltes Formular gespeichert.");
    ASSERT_EQ(countRows("BLW_INHALT", where), 2);

    run(100,
        "2 von 2 Zeilen ausgefüllt, 0 als ausgefülltes Formular gespeichert. Schon gespeichert und nicht noch "
        "einmal angelegt: 2.");
    EXPECT_EQ(countRows("BLW_INHALT", where), 2);

    QFile f(t.csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Name;Ort\nAnna;Bonn 2\nBerta;Köln 2\n");
    f.close();
    run(101, "2 von 2 Zeilen ausgefüllt, 2 als ausgefülltes Formular gespeichert. Davon ersetzt: 2.");
    EXPECT_EQ(countRows("BLW_INHALT", where + " AND DATEN CONTAINING 'Köln 2'"), 1);
    EXPECT_EQ(countRows("BLW_INHALT", where), 2);

    run(nvx::mrCancel, "");
    EXPECT_EQ(countRows("BLW_INHALT", where), 2);

    run(102, "2 von 2 Zeilen ausgefüllt, 2 als ausgefülltes Formular gespeichert.");
    EXPECT_EQ(countRows("BLW_INHALT", where), 4);
    EXPECT_TRUE(treeLines(*window).contains("    Anna (2) | " + nvx::DateToStr(QDate::currentDate())))
        << treeLines(*window).join('\n').toStdString();
}

// A request of the system to end the program (SIGTERM) while a batch
// stores its rows cancels the batch as "Abbrechen" does: within a row,
// nothing stored. Run in a process of its own, since the request stays for
// the rest of the process.
TEST_F(CsvAusfuellen, TerminationSignalCancelsTheRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QByteArray content = "Name\n";
    for (int i = 1; i <= 3000; ++i)
        content += QString("Person %1\n").arg(i).toUtf8();
    CsvTree t(content);
    window->LoadTree();
    ASSERT_TRUE(window->SelectByID(t.antrag));
    const auto runAndTerminate = [&] {
        nvx::InstallTerminationSignals();
        QElapsedTimer sinceSignal;
        blw::TCsvBatchResult result;
        onBatchWindow(t.csv, [&](TfrmCsvAusfuellen& dlg) {
            dlg.chkSpeichern->setChecked(true);
            dlg.chkPdf->setChecked(false);
            QObject::connect(dlg.pbFortschritt, &QProgressBar::valueChanged, &dlg, [&](int done) {
                if (done == 100) {
                    sinceSignal.start();
                    ::kill(::getpid(), SIGTERM);
                }
            });
            dlg.btnAusfuellen->click();
            result = dlg.Result();
        });
        window->actCsvAusfuellen->trigger();
        const qint64 ms = sinceSignal.elapsed();
        const int stored = countRows("BLW_INHALT", QString("FORMULARID = %1").arg(t.antrag));
        const bool ok = nvx::TerminationRequested() && result.Cancelled && result.Done >= 100 && result.Done < 3000
            && stored == 0 && ms < 5000;
        std::fprintf(stderr, "cancelled %d, rows done %d, stored %d, %lld ms after the signal\n", result.Cancelled,
                     result.Done, stored, static_cast<long long>(ms));
        std::fflush(stderr);
        dataModule.reset();
        window.reset();
        QDir(testenv::root()).removeRecursively(); // this process's own temporary home
        _exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(runAndTerminate(), ::testing::ExitedWithCode(0), "");
}
