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

using CsvAusfuellen = ProgramFixture;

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
    responder.answerFile(t.csv);
    responder.answerWith([&](const nvx::DialogRequest& q) {
        auto* dlg = qobject_cast<TfrmCsvAusfuellen*>(q.dialog);
        EXPECT_NE(dlg, nullptr);
        if (!dlg)
            return answerOf(0);
        EXPECT_EQ(dlg->windowTitle(), "Aus CSV-Datei ausfüllen: Antrag");
        EXPECT_TRUE(dlg->lblDatei->text().contains("12 Zeilen mit Werten")) << dlg->lblDatei->text().toStdString();
        EXPECT_EQ(dlg->tblVorschau->rowCount(), TfrmCsvAusfuellen::kPreviewRows);
        EXPECT_EQ(dlg->tblVorschau->columnCount(), 3);
        EXPECT_EQ(headerText(dlg->tblVorschau, 0), "name");
        EXPECT_TRUE(dlg->tblVorschau->horizontalHeaderItem(0)->font().bold());
        EXPECT_TRUE(dlg->tblVorschau->horizontalHeaderItem(2)->font().italic());
        EXPECT_EQ(dlg->tblVorschau->item(1, 1)->text(), "Ort 2");
        EXPECT_EQ(dlg->lblFelder->text(),
                  "Felder mit Spalte: Name, Ort\nFelder ohne Spalte (bleiben leer): Betrag\n"
                  "Spalten ohne Feld (werden nicht verwendet): Telefon");
        EXPECT_EQ(dlg->lstFehler->count(), 1);
        EXPECT_TRUE(dlg->lstFehler->item(0)->text().startsWith("Zeile 14: "));

        dlg->chkSpeichern->setChecked(true);
        dlg->cbxNameSpalte->setCurrentText("name");
        EXPECT_TRUE(dlg->chkPdf->isChecked());
        responder.answerFile(pdf);
        dlg->btnAusfuellen->click();
        EXPECT_EQ(dlg->lblFortschritt->text(),
                  "12 von 12 Zeilen ausgefüllt, 12 als ausgefülltes Formular gespeichert. Die PDF-Datei ist "
                  "geschrieben. Übersprungen: 1 Zeilen (siehe Liste).");
        EXPECT_FALSE(dlg->btnAusfuellen->isEnabled());
        EXPECT_EQ(dlg->btnAbbrechen->text(), "Schließen");
        dlg->btnAbbrechen->click();
        return answerOf(dlg->result());
    });
    window->actCsvAusfuellen->trigger();
    processEvents();

    EXPECT_EQ(responder.pending(), 0u);
    EXPECT_EQ(countRows("BLW_INHALT", QString("FORMULARID = %1").arg(t.antrag)), 12);
    EXPECT_EQ(rt::ReadPdf(pdf).size(), 24u);
    EXPECT_TRUE(treeLines(*window).contains("    Person 12 | " + nvx::DateToStr(QDate::currentDate())))
        << treeLines(*window).join('\n').toStdString();
}

// "Abbrechen" while the rows are filled in stops the run: nothing more is
// stored and no PDF file is written.
TEST_F(CsvAusfuellen, CancelStopsTheRun)
{
    CsvTree t("Name\nA\nB\nC\n");
    window->LoadTree();
    ASSERT_TRUE(window->SelectByID(t.antrag));
    const QString pdf = testenv::root() + "/abbruch.pdf";
    responder.answerFile(t.csv);
    responder.answerWith([&](const nvx::DialogRequest& q) {
        auto* dlg = qobject_cast<TfrmCsvAusfuellen*>(q.dialog);
        if (!dlg)
            return answerOf(0);
        dlg->chkSpeichern->setChecked(true);
        responder.answerFile(pdf);
        // Pressed as soon as the run lets the window answer.
        QTimer::singleShot(0, dlg->btnAbbrechen, &QPushButton::click);
        dlg->btnAusfuellen->click();
        EXPECT_TRUE(dlg->Result().Cancelled);
        EXPECT_TRUE(dlg->lblFortschritt->text().contains("Abgebrochen")) << dlg->lblFortschritt->text().toStdString();
        dlg->btnAbbrechen->click();
        return answerOf(dlg->result());
    });
    window->actCsvAusfuellen->trigger();
    EXPECT_EQ(countRows("BLW_INHALT", QString("FORMULARID = %1").arg(t.antrag)), 0);
    EXPECT_FALSE(QFile::exists(pdf));
}
