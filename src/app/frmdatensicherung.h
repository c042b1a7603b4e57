#pragma once
// "Datensicherung..." and "Datensicherung zurückspielen..." of the main
// window: the file dialogs, the progress window fed by the engine's
// report lines, and the switch to a restored database.

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;

// The progress window of a backup or restore: what is done, a running bar
// and the engine's latest report line. It cannot be closed while the work
// runs (the engine's service cannot be stopped halfway). It is not modal: while
// it is shown, the program takes no input (only painting goes on).
class TfrmDatensicherung : public QDialog {
    Q_OBJECT
public:
    TfrmDatensicherung(QWidget* owner, const QString& caption, const QString& info);

    // Shows a report line of the engine ("gbak:writing data for table
    // BLW_FORMULAR"); an empty one only keeps the window painted.
    void ShowLine(const QString& line);
    int LineCount() const { return m_lines; }

    QLabel* lblInfo;
    QProgressBar* ProgressBar;
    QLabel* lblZeile;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_lines = 0;
};

// Asks for the backup file and backs up the open database into it.
// Returns whether a backup was written; failures reach the default error box.
bool BackupInteractive(QWidget* owner);
// Asks for a backup file and a new database file, restores into that and,
// once the restore succeeded, switches the program to the new database.
// The connection stays as it was when anything fails.
bool RestoreInteractive(QWidget* owner);
