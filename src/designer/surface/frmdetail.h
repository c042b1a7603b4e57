#pragma once
#include "frmblattwerkbasis.h"
#include "support/recoveryfile.h"
#include <QTimer>
#include <functional>
#include <optional>

class QAction;
class QKeyEvent;
class TBLWBasis;

// The base of the large editing windows (designer and fill-in window). On
// creation it takes the main window's maximised or minimised state, or
// otherwise exactly its position and size. Minimising it minimises the
// whole application. Its title bar offers the system menu and the maximise
// button.
//
// Work that is not stored is never lost with the program: while the window
// holds changes, they are written into a recovery file every minute, and at
// once when the program is asked to end (SIGTERM, SIGHUP, SIGINT, the end of
// the desktop session without room for a question). Storing or discarding
// the changes removes the file; the next start offers what is left.
class TfrmDetail : public TfrmBlattwerkBasis {
    Q_OBJECT
public:
    explicit TfrmDetail(QWidget* owner = nullptr);
    ~TfrmDetail() override;

    // The interval of the automatic recovery file, in milliseconds.
    static constexpr int kAutosaveInterval = 60000;

    // Writes the window's unsaved work into its recovery file, or removes
    // the file when everything is stored. Shows nothing (the program may be
    // ending): a file that cannot be written is reported on the error output.
    void WriteRecoveryFile();
    // The recovery file of the window; empty while there is none.
    QString RecoveryFileName() const { return m_recovery.FileName; }
    QTimer& AutosaveTimer() { return m_autosave; }
    // The end of the desktop session. When the session manager lets the
    // program ask, the close question runs: false (Cancel, or a save that
    // failed) asks the session to go on. Otherwise the recovery file is
    // written.
    bool SessionEnding(bool mayInteract);

    // The program's main window: the owner's window when it is a main
    // window, otherwise the application's first visible main window.
    static QWidget* MainWindow(QWidget* owner = nullptr);
    // Minimises every visible top-level window of the application.
    static void MinimizeApplication();

    // The close check: true when the window may close. done() runs it; a
    // failure inside it is shown and keeps the window open with everything
    // the user made.
    virtual bool FormCloseQuery() { return true; }
    void done(int result) override;

    // Ctrl+Page Up and Ctrl+Page Down turn the pages round, on the press:
    // many users let go of Ctrl before the page key, and the release then
    // comes without Ctrl. For such a press the page to show out of count
    // pages (current itself for a held key or no pages); nothing for any
    // other key event.
    static std::optional<int> TurnedPage(const QKeyEvent* event, int current, int count);

protected:
    // False, after telling the user and moving the focus to nameEdit, for an
    // empty name (a name of blanks is a name).
    static bool CheckNameNotEmpty(const QString& name, QWidget* nameEdit);
    // The question before a window with changes closes: Yes stores them and
    // lets the window close only when the record holds no changes afterwards,
    // No lets it close without them, Cancel keeps it open. Unchanged: true.
    static bool AskStoreChanges(const TBLWBasis& record, const std::function<void()>& store);

    // The window's "Speichern": stores without closing, Ctrl+S anywhere in
    // the window.
    void SetUpSaveAction(QAction* save);

    // The unsaved work of the window for its recovery file (kind, record,
    // content); false when everything is stored.
    virtual bool UnsavedWork(nvx::TRecoveryData& data)
    {
        Q_UNUSED(data);
        return false;
    }
    // The record restored work belongs to, loaded by load: when it changed
    // since, the record keeps the version the work was made on, so that a
    // save refuses to overwrite the newer one; when it is gone, the record
    // stays new and a save stores the work anew. Returns what the user is
    // to be told, or nothing; noun names the record ("Das Formular").
    static QString LoadRestoredRecord(TBLWBasis& record, const nvx::TRecoveryData& data, const QString& noun,
                                      const std::function<void()>& load);
    // The record's part of the recovery data: number, version and name.
    static void DescribeRecord(const TBLWBasis& record, nvx::TRecoveryData& data);
    // The window goes on with restored work: it keeps writing into the file
    // the work came from, and removes it once the work is stored or discarded.
    void AdoptRecoveryFile(const nvx::TRecoveryData& data);
    // Removes the recovery file: the work is stored, or the user let it go.
    void RemoveRecoveryFile();

    // Takes the main window's state and bounds (called by the constructor).
    void FormCreate();
    void changeEvent(QEvent* event) override;

private:
    QWidget* m_mainWindow;
    bool m_minimizing = false;
    QTimer m_autosave;
    int m_terminationHandler = -1;
    nvx::TRecoveryData m_recovery;
    // What the user let go at the end of the session (No to the question):
    // not kept when the program then ends.
    std::optional<nvx::TRecoveryData> m_discarded;
};
