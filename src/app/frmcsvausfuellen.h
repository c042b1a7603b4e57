#pragma once
// "Aus CSV-Datei ausfüllen...": a form filled with every row of a CSV file.
// The window shows the first rows and which fields the columns fill, takes
// the choices (store a copy per row named from a column, one PDF of all
// rows), and then shows the progress, which can be cancelled, and the rows
// that were skipped.

#include "export/csvbatch.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableWidget;

class TfrmCsvAusfuellen : public QDialog {
    Q_OBJECT
public:
    // The rows shown in the preview.
    static constexpr int kPreviewRows = 10;

    TfrmCsvAusfuellen(blw::TCsvBatch& batch, const QString& csvFile, QWidget* owner = nullptr);

    // Asks for the file if a PDF is wanted, then runs the batch; the window
    // then shows the result and "Schließen".
    void Run();
    bool Running() const { return m_running; }
    const blw::TCsvBatchResult& Result() const { return m_result; }

    QLabel* lblDatei;
    QTableWidget* tblVorschau;
    QLabel* lblFelder;
    QListWidget* lstFehler;
    QCheckBox* chkSpeichern;
    QComboBox* cbxNameSpalte;
    QCheckBox* chkPdf;
    QCheckBox* chkPapier;
    QProgressBar* pbFortschritt;
    QLabel* lblFortschritt;
    QPushButton* btnAusfuellen;
    QPushButton* btnAbbrechen;

protected:
    void reject() override;

private:
    std::optional<blw::TExistingCopies> askExisting(const QString& nameColumn);
    void fillPreview();
    void updateChoices();
    bool showProgress(int done, int total);
    void showResult();

    blw::TCsvBatch& m_batch;
    blw::TCsvBatchResult m_result;
    bool m_running = false;
    bool m_cancel = false;
    bool m_done = false;
};

// Asks for a CSV file and fills the form formularID with its rows. Returns
// the number of copies stored.
int FillFromCsv(QWidget* owner, int formularID);
