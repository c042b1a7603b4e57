/*
 * Gives the editing windows their common behaviour: the constructor copies the main window's
 * bounds and state, then starts a timer, a termination handler and a session hook, all of which
 * lead to WriteRecoveryFile. That method asks the derived window's UnsavedWork and either writes
 * the work under the name kept in m_recovery or removes the file; a close through done() removes
 * it too. SessionEnding and done both run the derived FormCloseQuery inside HandleExceptions, so a
 * check that throws counts as a refusal. The static helpers serve derived windows with restored
 * records, page turning and the close question.
 */
#include "frmdetail.h"
#include "data/blwrecords.h"
#include "data/dmmain.h"
#include "support/terminationsignals.h"
#include "support/widgets/application.h"
#include "support/messages.h"
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QSessionManager>
#include <QWindowStateChangeEvent>
#include <cstdio>

TfrmDetail::TfrmDetail(QWidget* owner) : TfrmBlattwerkBasis(owner), m_mainWindow(MainWindow(owner))
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    FormCreate();
    m_autosave.setInterval(kAutosaveInterval);
    connect(&m_autosave, &QTimer::timeout, this, &TfrmDetail::WriteRecoveryFile);
    m_autosave.start();
    // The handler captures this, so the destructor must remove it by the id kept here.
    m_terminationHandler = nvx::AddTerminationHandler([this] { WriteRecoveryFile(); });
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        // False from SessionEnding cancels the shutdown; the manager is released in either case so
        // the session is not left waiting.
        if (!SessionEnding(manager.allowsInteraction()))
            manager.cancel();
        manager.release();
    });
}

TfrmDetail::~TfrmDetail()
{
    nvx::RemoveTerminationHandler(m_terminationHandler);
}

void TfrmDetail::WriteRecoveryFile()
{
    try {
        nvx::TRecoveryData data;
        // Work equal in content and name to what the user let go at the session's end counts as
        // nothing to keep, so the file goes instead of being written again.
        if (!UnsavedWork(data)
            || (m_discarded && data.Content == m_discarded->Content && data.Bezeichnung == m_discarded->Bezeichnung)) {
            RemoveRecoveryFile();
            return;
        }
        // Passes on the name from the last write or adoption, so successive writes aim at the same
        // file.
        data.FileName = m_recovery.FileName;
        data.Database = dmMain ? dmMain->DatabaseName() : QString();
        nvx::TRecoveryFile::Write(data);
        m_recovery = data;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
}

void TfrmDetail::RemoveRecoveryFile()
{
    nvx::TRecoveryFile::Remove(m_recovery.FileName);
    // Clearing m_recovery leaves the next write with an empty name.
    m_recovery = nvx::TRecoveryData();
}

void TfrmDetail::AdoptRecoveryFile(const nvx::TRecoveryData& data)
{
    m_recovery = data;
}

QString TfrmDetail::LoadRestoredRecord(TBLWBasis& record, const nvx::TRecoveryData& data, const QString& noun,
                                       const std::function<void()>& load)
{
    // A negative RecordID means the work was never stored, so there is no record to load or
    // compare.
    if (data.RecordID < 0)
        return {};
    try {
        load();
    } catch (const EBLWRecordNotFound&) {
        return QStringLiteral("%1 \"%2\" ist inzwischen gelöscht worden. Ihre ungesicherten Änderungen werden "
                              "geöffnet und beim Speichern neu angelegt.")
            .arg(noun, data.Bezeichnung);
    }
    // A negative version, or one equal to the loaded record's, means no conflict to report.
    if (data.RecordVersion < 0 || record.RecordVersion() == data.RecordVersion)
        return {};
    record.SetRecordVersion(data.RecordVersion);
    return QStringLiteral("%1 \"%2\" wurde seit Ihren ungesicherten Änderungen von einem anderen Anwender "
                          "geändert. Ihre Änderungen werden geöffnet; beim Speichern wird die neuere Fassung nicht "
                          "überschrieben.")
        .arg(noun, record.Bezeichnung());
}

void TfrmDetail::DescribeRecord(const TBLWBasis& record, nvx::TRecoveryData& data)
{
    data.RecordID = record.ID;
    data.RecordVersion = record.RecordVersion();
    data.Bezeichnung = record.Bezeichnung();
}

bool TfrmDetail::SessionEnding(bool mayInteract)
{
    // A hidden window lets the session end without asking and leaves its file as it is.
    if (!isVisible())
        return true;
    if (!mayInteract) {
        WriteRecoveryFile();
        return true;
    }
    bool mayEnd = false;
    // An exception leaves mayEnd false, so the session is asked to go on.
    nvx::HandleExceptions([&] { mayEnd = FormCloseQuery(); });
    if (!mayEnd)
        return false;
    // Stored, or let go on purpose: kept no more when the program ends now.
    nvx::TRecoveryData data;
    // Remembering the let-go work makes a write that comes later, as the program ends, remove the
    // file instead of writing it again.
    if (UnsavedWork(data))
        m_discarded = data;
    RemoveRecoveryFile();
    return true;
}

QWidget* TfrmDetail::MainWindow(QWidget* owner)
{
    if (owner)
        if (auto* main = qobject_cast<QMainWindow*>(owner->window()))
            return main;
    // Falls back to the first visible main window in the order topLevelWidgets gives.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w;
    return nullptr;
}

void TfrmDetail::FormCreate()
{
    if (!m_mainWindow)
        return;
    // The main window's present bounds always, also under a state: a window
    // manager that does not honour the state leaves the window with them
    // (it would otherwise open at its own size, centred), and the main
    // window's restored bounds are not to be trusted (under X they may
    // predate a -geometry given on the command line).
    setGeometry(m_mainWindow->geometry());
    const Qt::WindowStates state = m_mainWindow->windowState();
    // Maximised wins when the state holds both flags.
    if (state & Qt::WindowMaximized)
        setWindowState(Qt::WindowMaximized);
    else if (state & Qt::WindowMinimized)
        setWindowState(Qt::WindowMinimized);
}

std::optional<int> TfrmDetail::TurnedPage(const QKeyEvent* event, int current, int count)
{
    const int key = event->key();
    // Keypad is masked off, so only Ctrl alone qualifies; Ctrl+Shift+PageDown is not a page turn.
    if (event->type() != QEvent::KeyPress || (event->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier
        || (key != Qt::Key_PageUp && key != Qt::Key_PageDown))
        return std::nullopt;
    // count <= 0 returns before the modulo below, which would otherwise divide by zero.
    if (count <= 0 || event->isAutoRepeat())
        return current;
    // Wraps round: with 3 pages, PageUp from 0 gives (0+2)%3 = 2 and PageDown from 2 gives 3%3 =
    // 0; adding count-1 keeps the left side non-negative for current >= 0.
    return key == Qt::Key_PageUp ? (current + count - 1) % count : (current + 1) % count;
}

void TfrmDetail::MinimizeApplication()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isWindow() && w->isVisible() && !(w->windowState() & Qt::WindowMinimized))
            w->setWindowState(w->windowState() | Qt::WindowMinimized);
}

void TfrmDetail::changeEvent(QEvent* event)
{
    TfrmBlattwerkBasis::changeEvent(event);
    // m_minimizing ignores the state changes this window sees while it minimises the application
    // itself.
    if (event->type() != QEvent::WindowStateChange || m_minimizing)
        return;
    auto* change = static_cast<QWindowStateChangeEvent*>(event);
    // Only the change into the minimised state counts, not a later change while it stays
    // minimised.
    const bool nowMinimized = (windowState() & Qt::WindowMinimized) && !(change->oldState() & Qt::WindowMinimized);
    if (nowMinimized && isVisible()) {
        // Not this window alone: the whole application goes to the task bar.
        m_minimizing = true;
        MinimizeApplication();
        m_minimizing = false;
    }
}

void TfrmDetail::done(int result)
{
    bool mayClose = false;
    nvx::HandleExceptions([&] { mayClose = FormCloseQuery(); });
    if (mayClose) {
        // A close that got past the check means the work was stored or let go, so its file goes.
        RemoveRecoveryFile();
        TfrmBlattwerkBasis::done(result);
    }
}

void TfrmDetail::SetUpSaveAction(QAction* save)
{
    save->setText(QStringLiteral("&Speichern"));
    save->setIconText(QStringLiteral("&Speichern"));
    save->setShortcut(QKeySequence::Save);
    save->setToolTip(QStringLiteral("Speichern, ohne das Fenster zu schließen (%1)")
                         .arg(save->shortcut().toString(QKeySequence::NativeText)));
    // Added to the window, so the shortcut works whichever child has the focus.
    addAction(save);
}

bool TfrmDetail::CheckNameNotEmpty(const QString& name, QWidget* nameEdit)
{
    if (!name.isEmpty())
        return true;
    nvx::ShowError(QStringLiteral("Es kann nicht gespeichert werden so lange Das Feld \"Bezeichnung\" leer ist."));
    nameEdit->setFocus();
    return false;
}

bool TfrmDetail::AskStoreChanges(const TBLWBasis& record, const std::function<void()>& store)
{
    if (!record.Modified)
        return true;
    switch (nvx::AskYesNoCancel(QStringLiteral("Bisherige Änderungen speichern?"))) {
    case nvx::mrYes:
        store();
        // A store that fails leaves Modified set, which keeps the window open.
        return !record.Modified;
    case nvx::mrNo:
        return true;
    // Cancel, and any other answer, keeps the window open.
    default:
        return false;
    }
}
