/*
 * The dialog that fills one form from every row of a CSV file. FillFromCsv asks for the file,
 * builds a TCsvBatch from the table read from it, runs the dialog over that batch and returns how
 * many copies were stored. The constructor shows a preview and the choices. Run collects the
 * options, asking about copies already stored and for the PDF file, and runs the batch with
 * showProgress as its callback; showResult then puts the summary in place of the progress text.
 * Three flags, m_running, m_cancel and m_done, drive updateChoices and reject. While a run is
 * going, closing only sets m_cancel, and the next progress callback passes that to the batch as
 * false; after a run, closing accepts.
 */
#include "frmcsvausfuellen.h"

#include "support/filefolders.h"
#include "support/widgets/application.h"
#include "support/dialogservice.h"
#include "support/messages.h"
#include "support/notifications.h"
#include "support/terminationsignals.h"
#include "support/widgets/taskdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The label of the encoding for the file line. An enumerator outside the switch gives an empty
// string.
QString encodingName(blw::TCsvEncoding encoding)
{
    switch (encoding) {
    case blw::TCsvEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case blw::TCsvEncoding::Utf8Bom:
        return QStringLiteral("UTF-8 mit BOM");
    case blw::TCsvEncoding::Windows1252:
        return QStringLiteral("Windows-1252");
    }
    return {};
}

// Gives "keine" for an empty list, so that each of the three lines in lblFelder always names
// something.
QString listOrNone(const QStringList& names)
{
    return names.isEmpty() ? QStringLiteral("keine") : names.join(QStringLiteral(", "));
}

} // namespace

// The batch is held by reference, so it must outlive the dialog; FillFromCsv keeps both in the
// same stack frame.
TfrmCsvAusfuellen::TfrmCsvAusfuellen(blw::TCsvBatch& batch, const QString& csvFile, QWidget* owner)
    : QDialog(owner), m_batch(batch)
{
    setObjectName(QStringLiteral("frmCsvAusfuellen"));
    setWindowTitle(QStringLiteral("Aus CSV-Datei ausfüllen: %1").arg(batch.FormularName()));
    resize(720, 560);

    const blw::TCsvTable& table = batch.Table();
    // The count is of table.Rows, the rows that hold values. The name column choices below come
    // from table.Header, in header order.
    lblDatei = new QLabel(QStringLiteral("Datei: %1 (%2, Trennzeichen \"%3\", %4 Zeilen mit Werten)")
                              .arg(QFileInfo(csvFile).fileName(), encodingName(table.Encoding))
                              .arg(table.Separator)
                              .arg(table.Rows.size()),
                          this);
    lblDatei->setWordWrap(true);
    tblVorschau = new QTableWidget(this);
    tblVorschau->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lblFelder = new QLabel(this);
    lblFelder->setWordWrap(true);
    lstFehler = new QListWidget(this);
    lstFehler->setMaximumHeight(100);

    chkSpeichern = new QCheckBox(QStringLiteral("Jede Zeile als ausgefülltes Formular speichern"), this);
    cbxNameSpalte = new QComboBox(this);
    cbxNameSpalte->addItems(table.Header);
    chkPdf = new QCheckBox(QStringLiteral("Alle Zeilen in eine PDF-Datei schreiben"), this);
    chkPapier = new QCheckBox(QStringLiteral("Nur die Hintergründe, die auch gedruckt werden"), this);
    auto* choices = new QGroupBox(QStringLiteral("Ausfüllen"), this);
    auto* form = new QFormLayout(choices);
    form->addRow(chkSpeichern);
    form->addRow(QStringLiteral("Name aus Spalte:"), cbxNameSpalte);
    form->addRow(chkPdf);
    form->addRow(QString(), chkPapier);

    pbFortschritt = new QProgressBar(this);
    lblFortschritt = new QLabel(this);
    pbFortschritt->hide();
    lblFortschritt->hide();

    auto* buttons = new QDialogButtonBox(this);
    btnAusfuellen = buttons->addButton(QStringLiteral("Ausfüllen"), QDialogButtonBox::AcceptRole);
    btnAbbrechen = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    btnAusfuellen->setDefault(true);
    // Cuts any connection from the button box's signals to the dialog, so that the two buttons act
    // only through the connections made next.
    disconnect(buttons, nullptr, this, nullptr);
    // Run rethrows after putting the window back to idle, and nvx::HandleExceptions receives that
    // exception here.
    connect(btnAusfuellen, &QPushButton::clicked, this, [this] { nvx::HandleExceptions([this] { Run(); }); });
    connect(btnAbbrechen, &QPushButton::clicked, this, &TfrmCsvAusfuellen::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblDatei);
    layout->addWidget(new QLabel(QStringLiteral("Die ersten Zeilen:"), this));
    layout->addWidget(tblVorschau, 1);
    layout->addWidget(lblFelder);
    layout->addWidget(lstFehler);
    layout->addWidget(choices);
    layout->addWidget(lblFortschritt);
    layout->addWidget(pbFortschritt);
    layout->addWidget(buttons);

    // The preview is filled before the checkbox connections, so it does not depend on the choices.
    fillPreview();
    connect(chkSpeichern, &QCheckBox::toggled, this, &TfrmCsvAusfuellen::updateChoices);
    connect(chkPdf, &QCheckBox::toggled, this, &TfrmCsvAusfuellen::updateChoices);
    // A PDF is the preselected output. Storing starts unchecked, which leaves the name column
    // disabled.
    chkPdf->setChecked(true);
    // Called explicitly because setChecked emits toggled only when the state actually changes.
    updateChoices();
}

// Shows at most kPreviewRows rows; a table of 3 rows shows 3, one of 50 shows 10. A header that a
// field uses is bold; one listed in UnusedColumns is italic and uses the placeholder colour.
void TfrmCsvAusfuellen::fillPreview()
{
    const blw::TCsvTable& table = m_batch.Table();
    const int rows = std::min<int>(kPreviewRows, int(table.Rows.size()));
    tblVorschau->setColumnCount(int(table.Header.size()));
    tblVorschau->setRowCount(rows);
    const QStringList unused = m_batch.UnusedColumns();
    for (int c = 0; c < table.Header.size(); ++c) {
        auto* head = new QTableWidgetItem(table.Header[c]);
        const bool used = !unused.contains(table.Header[c]);
        QFont font = head->font();
        font.setBold(used);
        font.setItalic(!used);
        head->setFont(font);
        head->setForeground(used ? palette().text() : palette().placeholderText());
        head->setToolTip(used ? QStringLiteral("Füllt das Feld \"%1\".").arg(table.Header[c])
                              : QStringLiteral("Kein Feld heißt so: die Spalte wird nicht verwendet."));
        tblVorschau->setHorizontalHeaderItem(c, head);
    }
    for (int r = 0; r < rows; ++r) {
        const blw::TCsvRow& row = table.Rows[r];
        // The row header is the row's own Number, not its position in the preview.
        tblVorschau->setVerticalHeaderItem(r, new QTableWidgetItem(QString::number(row.Number)));
        for (int c = 0; c < row.Values.size(); ++c)
            tblVorschau->setItem(r, c, new QTableWidgetItem(row.Values[c]));
    }
    tblVorschau->resizeColumnsToContents();

    lblFelder->setText(
        QStringLiteral("Felder mit Spalte: %1\nFelder ohne Spalte (bleiben leer): %2\n"
                       "Spalten ohne Feld (werden nicht verwendet): %3")
            .arg(listOrNone(m_batch.MatchedFields()), listOrNone(m_batch.UnmatchedFields()), listOrNone(unused)));
    // These are the errors from reading the table. The list is hidden when there are none;
    // showResult refills it after a run.
    for (const blw::TCsvRowError& e : table.Errors)
        lstFehler->addItem(e.Message);
    lstFehler->setVisible(!table.Errors.empty());
}

// "Idle" means neither running nor finished. Once a run has ended, every choice and "Ausfüllen"
// stay disabled, so one dialog runs the batch at most once. "Ausfüllen" also needs at least one of
// the two outputs; for example, with storing off and the PDF off it is disabled.
void TfrmCsvAusfuellen::updateChoices()
{
    const bool idle = !m_running && !m_done;
    chkSpeichern->setEnabled(idle);
    cbxNameSpalte->setEnabled(idle && chkSpeichern->isChecked());
    chkPdf->setEnabled(idle);
    chkPapier->setEnabled(idle && chkPdf->isChecked());
    btnAusfuellen->setEnabled(idle && (chkSpeichern->isChecked() || chkPdf->isChecked()));
}

// Asks once what to do with the rows whose copy is stored already (the
// same file filled in a second time); nothing when there are none.
std::optional<blw::TExistingCopies> TfrmCsvAusfuellen::askExisting(const QString& nameColumn)
{
    // The copies are looked up by the chosen name column, so the answer applies only to that
    // column.
    const std::vector<blw::TExistingCopy> existing = m_batch.ExistingCopies(nameColumn);
    // When nothing is stored yet there is nothing to ask, and every row is added.
    if (existing.empty())
        return blw::TExistingCopies::Add;
    const QString names = blw::ExistingNamesToEndOfSentence(existing);
    nvx::TnvxTaskDialog td;
    td.SetCaption(QStringLiteral("Schon gespeichert"));
    td.SetMainIcon(nvx::TMsgDlgType::mtConfirmation);
    td.Text() << (existing.size() == 1
                      ? QStringLiteral("Unter dem Formular „%1“ gibt es schon die Kopie einer Zeile dieser Datei: %2")
                            .arg(m_batch.FormularName(), names)
                      : QStringLiteral("Unter dem Formular „%1“ gibt es schon Kopien von %2 Zeilen dieser Datei: %3")
                            .arg(m_batch.FormularName())
                            .arg(existing.size())
                            .arg(names))
              << QStringLiteral("Was soll mit diesen Zeilen geschehen?");
    td.SetCommonButtons({nvx::TMsgDlgBtn::mbCancel});
    // The buttons get the modal results 100, 101 and 102, in this order; "Überspringen" is the
    // default.
    const std::pair<const char*, blw::TExistingCopies> choices[] = {
        {"&Überspringen", blw::TExistingCopies::Skip},
        {"&Ersetzen", blw::TExistingCopies::Replace},
        {"&Zusätzlich anlegen", blw::TExistingCopies::Add},
    };
    for (std::size_t i = 0; i < std::size(choices); ++i) {
        nvx::TnvxTaskDialogButtonItem* b = td.Buttons().Add();
        b->SetCaption(QString::fromUtf8(choices[i].first));
        b->SetModalResult(100 + int(i));
        b->SetDefault(i == 0);
    }
    // Maps the result back to an index, so 101 gives 1 and Replace. Any other result, such as the
    // one from Cancel, falls outside 0..2 and gives nullopt.
    const int answer = td.Execute() - 100;
    if (answer < 0 || answer >= int(std::size(choices)))
        return std::nullopt;
    return choices[answer].second;
}

// Both questions come before anything changes, and either one can end Run without running. The
// flags and the progress widgets are touched only after both questions have been answered.
void TfrmCsvAusfuellen::Run()
{
    blw::TCsvBatchOptions options;
    if (chkSpeichern->isChecked()) {
        options.NameColumn = cbxNameSpalte->currentText();
        const std::optional<blw::TExistingCopies> existing = askExisting(options.NameColumn);
        if (!existing)
            return;
        options.Existing = *existing;
    }
    if (chkPdf->isChecked()) {
        QString proposed = m_batch.FormularName();
        // A slash cannot stand in a file name, so "A/B" is proposed as "A-B.pdf".
        proposed.replace(QLatin1Char('/'), QLatin1Char('-'));
        options.PdfFile = nvx::AskSaveFile(nvx::TFileKind::PdfOutput, this, QStringLiteral("Als PDF speichern"),
                                           proposed + QStringLiteral(".pdf"), QStringLiteral("PDF-Dateien (*.pdf)"),
                                           QStringLiteral("pdf"));
        // An empty name means the save dialog was cancelled, so nothing runs.
        if (options.PdfFile.isEmpty())
            return;
        // PaperOnly is read only together with a PDF, which matches its checkbox being enabled
        // only while chkPdf is checked.
        options.PaperOnly = chkPapier->isChecked();
    }
    m_running = true;
    m_cancel = false;
    updateChoices();
    pbFortschritt->show();
    lblFortschritt->show();
    try {
        m_result = m_batch.Run(options, [this](int done, int total) { return showProgress(done, total); });
    } catch (...) {
        m_running = false;
        pbFortschritt->hide();
        lblFortschritt->hide();
        updateChoices();
        throw;
    }
    m_running = false;
    m_done = true;
    // A run that stored no copy posts no refresh notification.
    if (m_result.Stored > 0)
        nvx::PostRefreshNotification();
    showResult();
}

// Called by the batch with the rows done and their total. Returning false asks the batch to stop.
// For done 3 and total 10 the text reads "Zeile 4 von 10"; done equal to total means every row is
// through and only the PDF is still being written.
bool TfrmCsvAusfuellen::showProgress(int done, int total)
{
    pbFortschritt->setRange(0, total);
    pbFortschritt->setValue(done);
    lblFortschritt->setText(done < total ? QStringLiteral("Zeile %1 von %2 ...").arg(done + 1).arg(total)
                                         : QStringLiteral("Die PDF-Datei wird geschrieben ..."));
    // Keeps the window answering, so that "Abbrechen" can be pressed. A
    // request of the system to end the program stops the run the same way.
    QCoreApplication::processEvents();
    return !m_cancel && !nvx::TerminationRequested();
}

void TfrmCsvAusfuellen::showResult()
{
    // The total is all the rows with values, so skipped and cancelled rows show as the difference
    // to Done.
    const int total = int(m_batch.Table().Rows.size());
    QString text = QStringLiteral("%1 von %2 Zeilen ausgefüllt, %3 als ausgefülltes Formular gespeichert.")
                       .arg(m_result.Done)
                       .arg(total)
                       .arg(m_result.Stored);
    if (m_result.Replaced > 0)
        text += QStringLiteral(" Davon ersetzt: %1.").arg(m_result.Replaced);
    if (m_result.ExistingSkipped > 0)
        text += QStringLiteral(" Schon gespeichert und nicht noch einmal angelegt: %1.").arg(m_result.ExistingSkipped);
    if (m_result.PdfWritten)
        text += QStringLiteral(" Die PDF-Datei ist geschrieben.");
    // A cancelled run replaces the counts with "Abgebrochen…". The lines about errors and warnings
    // below are still appended after it.
    if (m_result.Cancelled)
        text = QStringLiteral("Abgebrochen: es wurde nichts gespeichert und keine PDF-Datei geschrieben.");
    if (!m_result.Errors.empty())
        text += QStringLiteral(" Übersprungen: %1 Zeilen (siehe Liste).").arg(m_result.Errors.size());
    if (!m_result.Warnings.empty())
        text +=
            QStringLiteral(" Nicht ganz wie es soll gedruckt: %1 Felder (siehe Liste).").arg(m_result.Warnings.size());
    // A cancelled run's bar stays where it stopped, beside "Abgebrochen".
    if (!m_result.Cancelled)
        pbFortschritt->setValue(pbFortschritt->maximum());
    lblFortschritt->setText(text);
    lblFortschritt->setWordWrap(true);
    // The list held the table's read errors from fillPreview; it now shows the run's errors
    // followed by its warnings.
    lstFehler->clear();
    for (const blw::TCsvRowError& e : m_result.Errors)
        lstFehler->addItem(e.Message);
    for (const blw::TCsvRowError& w : m_result.Warnings)
        lstFehler->addItem(w.Message);
    lstFehler->setVisible(!m_result.Errors.empty() || !m_result.Warnings.empty());
    // The renamed button still calls reject, which accepts now that m_done is set.
    btnAbbrechen->setText(QStringLiteral("Schließen"));
    updateChoices();
}

// The "Abbrechen" button comes here, and so do Escape and closing the window through QDialog.
// While running, returning without closing keeps the window open, and the batch stops at its next
// progress callback.
void TfrmCsvAusfuellen::reject()
{
    // While the rows are filled in, closing the window stops the run first.
    if (m_running) {
        m_cancel = true;
        return;
    }
    // A finished run ends the dialog as accepted, whatever it did.
    if (m_done)
        accept();
    else
        QDialog::reject();
}

// When no file is chosen, it returns 0 without reading anything. Otherwise it returns the Stored
// count of the dialog's result.
int FillFromCsv(QWidget* owner, int formularID)
{
    const QString file = nvx::AskOpenFile(nvx::TFileKind::Csv, owner, QStringLiteral("CSV-Datei öffnen"),
                                          QStringLiteral("CSV-Dateien (*.csv *.txt);;Alle Dateien (*)"));
    if (file.isEmpty())
        return 0;
    blw::TCsvBatch batch(formularID, blw::ReadCsvFile(file));
    TfrmCsvAusfuellen dlg(batch, file, owner);
    nvx::DialogService::execDialog(&dlg);
    return dlg.Result().Stored;
}
