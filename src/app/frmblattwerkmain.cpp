/*
 * Main window that shows the overview tree of groups, forms and their copies and runs the commands
 * on its selection. makeAction builds each command once; the tool bar, the menus and the context
 * menu share those actions, and UpdateActions enables them and sets their hints from what is
 * selected. LoadTree rebuilds the model from ReadGroupsAndForms and keeps the selected nodes and
 * the forms the user opened by identifier. A form's copies are read later through the reader
 * lambdas handed to the model. An application-wide event filter takes the refresh,
 * overview-changed, connection and update notices, and g_mainWindow gives other code the one
 * instance.
 */
#include "frmblattwerkmain.h"
#include "frmabout.h"
#include "frmcsvausfuellen.h"
#include "data/blwrecords.h"
#include "frmdatensicherung.h"
#include "frmdruckerausgleich.h"
#include "data/dmmain.h"
#include "data/inhaltnamen.h"
#include "data/uebersichtteile.h"
#include "designer/frmformular.h"
#include "export/inhaltexport.h"
#include "fillin/printproblems.h"
#include "fillin/window/frminhalt.h"
#include "frmgruppe.h"
#include "report/frxsaveaspdf.h"
#include "report/preview/frxprint.h"
#include "frmsettings.h"
#include "support/widgets/application.h"
#include "support/folders.h"
#include "support/dialogservice.h"
#include "support/messages.h"
#include "support/notifications.h"
#include "uebersichtview.h"
#include "updatelauncher.h"
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStatusBar>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <algorithm>

namespace {

// Set by the constructor and cleared by the destructor only while it still points to that window.
TfrmBlattwerkMain* g_mainWindow = nullptr;

// Name of the dynamic property that holds an action's hint; eventFilter hides the tool tip of a
// tool-bar action whose hint is empty.
const char* const kHintProperty = "blwHint";

// The file name of the remote-support client in the maker's program folder.
const char* const kRemoteSupportFile = "nvx-fernwartung";

// A row of the overview as a node; groups and forms take the loading time.
TNodeRecord nodeRecordOf(const TUebersichtRow& row, nvx::TDateTime loaded)
{
    TNodeRecord rec;
    rec.Typ = quint8(row.Typ);
    rec.ID = row.ID;
    rec.Bezeichnung = row.Bezeichnung;
    // The loading time only matters for groups and forms; a copy keeps its stored time, which is
    // why the copy reader and ReloadTreeIfChanged can pass 0 and still compare equal.
    rec.Erstellt = row.Typ == ntInhalt ? row.Erstellt : loaded;
    rec.Version = row.Version;
    return rec;
}

} // namespace

TfrmBlattwerkMain* frmBlattwerkMain()
{
    return g_mainWindow;
}

void RaiseMainWindow()
{
    TfrmBlattwerkMain* w = g_mainWindow;
    // A window that start-up has not shown yet stays hidden: its first show
    // loads the tree, which must wait until the database is ready.
    if (!w || !w->isVisible())
        return;
    // Only the minimised bit is cleared, so a window that was maximised before comes back
    // maximised.
    if (w->isMinimized())
        w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    w->raise();
    w->activateWindow();
}

TfrmBlattwerkMain::TfrmBlattwerkMain(QWidget* parent) : QMainWindow(parent)
{
    g_mainWindow = this;
    setObjectName(QStringLiteral("frmBlattwerkMain"));
    setWindowTitle(nvx::TApplication::Title());
    resize(698, 670);

    m_model = new TUebersichtModel(this);
    // The model calls this reader when it needs a form's copies; without a data module the form
    // shows none.
    m_model->SetCopyReader([](int formularId) {
        std::vector<TNodeRecord> copies;
        if (!dmMain)
            return copies;
        const std::vector<TUebersichtRow> rows = ReadCopiesOf(*dmMain, formularId);
        copies.reserve(rows.size());
        for (const TUebersichtRow& row : rows)
            copies.push_back(nodeRecordOf(row, 0));
        return copies;
    });
    m_model->SetCopySearch(
        [](const QString& text) { return dmMain ? FormsWithCopiesStartingWith(*dmMain, text) : QSet<int>(); });
    vstUebersicht = new TUebersichtView(this);
    vstUebersicht->setObjectName(QStringLiteral("vstUebersicht"));
    vstUebersicht->setModel(m_model);
    vstUebersicht->header()->resizeSection(0, 500);
    vstUebersicht->header()->resizeSection(1, 100);
    vstUebersicht->setContextMenuPolicy(Qt::CustomContextMenu);
    setCentralWidget(vstUebersicht);

    // The actions must exist before the tool bar and the menus take them, and before openRequested
    // is connected to actEdit below.
    createActions();
    createToolBar();
    createMenus();

    timerDownload = new QTimer(this);
    timerDownload->setSingleShot(true);
    // Single shot, 5 seconds after StartUpdateTimer, so the silent update check does not run
    // during start-up.
    timerDownload->setInterval(5000);
    connect(timerDownload, &QTimer::timeout, this, &TfrmBlattwerkMain::timerDownloadTimer);

    lblStatus = new QLabel(this);
    statusBar()->addWidget(lblStatus, 1);
    lblNummer = new QLabel(this);
    statusBar()->addPermanentWidget(lblNummer);
    statusBar()->setSizeGripEnabled(true);

    connect(vstUebersicht->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
    // A form the user opens stays open over reloads; one opened to show a
    // selected copy closes again once the selection moves on and the tree
    // is reloaded.
    connect(vstUebersicht, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        const int n = m_model->nodeOf(index);
        // selectNode sets m_openingForSelection while it expands the parents of a node it selects,
        // so only forms the user opens are recorded.
        if (!m_openingForSelection && n >= 0 && m_model->node(n).Typ == ntFormular)
            m_openedForms.insert(m_model->node(n).ID);
    });
    connect(vstUebersicht, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (const int n = m_model->nodeOf(index); n >= 0 && m_model->node(n).Typ == ntFormular)
            m_openedForms.remove(m_model->node(n).ID);
    });
    // A double click or Return in the tree goes through actEdit, the same path as the menu
    // command.
    connect(vstUebersicht, &TUebersichtView::openRequested, actEdit, &QAction::trigger);
    connect(vstUebersicht, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmUebersicht->popup(vstUebersicht->viewport()->mapToGlobal(pos)); });

    // The refresh notification reaches the application; it is seen here even
    // while a modal window runs its own loop.
    qApp->installEventFilter(this);
    // No row is selected yet, so every command that needs a selection starts disabled.
    UpdateActions();
}

TfrmBlattwerkMain::~TfrmBlattwerkMain()
{
    qApp->removeEventFilter(this);
    if (g_mainWindow == this)
        g_mainWindow = nullptr;
}

// --- commands ---------------------------------------------------------------

QAction* TfrmBlattwerkMain::makeAction(const QString& caption, const QString& hint, int picture,
                                       void (TfrmBlattwerkMain::*slot)())
{
    auto* action = new QAction(caption, this);
    // The tool bar shows the caption as it is, "..." included, without the
    // menu's underlined letter: the menu bar's letters hold in the window.
    action->setIconText(nvx::StripAccelerators(caption));
    // A picture of -1 means the action has no icon.
    if (picture >= 0)
        action->setIcon(CommandPicture(picture));
    action->setIconVisibleInMenu(true);
    setHint(action, hint);
    if (slot)
        connect(action, &QAction::triggered, this, [this, slot] { nvx::HandleExceptions([&] { (this->*slot)(); }); });
    return action;
}

void TfrmBlattwerkMain::createActions()
{
    actNewGruppe = makeAction("Neue &Gruppe...", "Neue Gruppe anlegen", 0, &TfrmBlattwerkMain::actNewGruppeExecute);
    actNewFormular = makeAction("Neues &Formular...", "Neues Formular anlegen", 1,
                                &TfrmBlattwerkMain::actNewFormularExecute);
    actFormularAusPdf = makeAction("Formular a&us PDF...",
                                   "Neues Formular aus einer PDF-Datei mit ihren Feldern anlegen", -1,
                                   &TfrmBlattwerkMain::actFormularAusPdfExecute);
    actFillOut = makeAction("Neu &Ausfüllen...", "Formular neu ausfüllen", 4, &TfrmBlattwerkMain::actFillOutExecute);
    actKopie = makeAction("&Kopie anlegen", "Inhalt kopieren", -1, &TfrmBlattwerkMain::actKopieExecute);
    actCsvAusfuellen = makeAction("Aus &CSV-Datei ausfüllen...", "Formular mit den Zeilen einer CSV-Datei ausfüllen",
                                  -1, &TfrmBlattwerkMain::actCsvAusfuellenExecute);
    actEdit = makeAction("&Bearbeiten...", QString(), 2, &TfrmBlattwerkMain::actEditExecute);
    actDelete = makeAction("&Löschen", QString(), 3, &TfrmBlattwerkMain::actDeleteExecute);
    actPreview = makeAction("&Vorschau", "Vorschau anzeigen", 5, &TfrmBlattwerkMain::actPreviewExecute);
    actPrint = makeAction("&Drucken", "Formular drucken", 6, &TfrmBlattwerkMain::actPrintExecute);
    actSaveAsPdf = makeAction("Als &PDF speichern...", "Inhalt als PDF-Datei speichern", -1,
                              &TfrmBlattwerkMain::actSaveAsPdfExecute);
    actSettings = makeAction("&Einstellungen...", "Programmeinstellungen bearbeiten", 7,
                             &TfrmBlattwerkMain::actSettingsExecute);
    actDruckerausgleich = makeAction("&Druckerausgleich...", "Druckerausgleich einstellen", -1,
                                     &TfrmBlattwerkMain::actDruckerausgleichExecute);
    actBackup = makeAction("Daten&sicherung...", "Datenbank in eine Datei sichern", -1,
                           &TfrmBlattwerkMain::actBackupExecute);
    actRestore = makeAction("Datensicherung &zurückspielen...", "Datensicherung in eine neue Datenbank zurückspielen",
                            -1, &TfrmBlattwerkMain::actRestoreExecute);
    actClose = makeAction("&Beenden", "Anwendung beenden", -1, nullptr);
    connect(actClose, &QAction::triggered, this, &QWidget::close);
    actFernwartung = makeAction("&Fernwartung starten", "Fernwartung starten", -1,
                                &TfrmBlattwerkMain::actFernwartungExecute);
    actDownload = makeAction("Program&update", "Blattwerk aktualisieren", -1, &TfrmBlattwerkMain::actDownloadExecute);
    // Hidden and without a slot; it keeps its place in the help menu.
    actPrograminfo = makeAction("&Programinformationen...", QString(), -1, nullptr);
    actPrograminfo->setVisible(false);
    actInfo = makeAction("Ü&ber...", "Informationen über Blattwerk", 8, &TfrmBlattwerkMain::actInfoExecute);

    // The keys of a Linux desktop, shown in the menus. Return on a node
    // edits it as well (the tree's own key, like a double click).
    actFillOut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    actEdit->setShortcut(QKeySequence(Qt::Key_F2));
    actDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    actPreview->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    actPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    actSaveAsPdf->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    actSettings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    actClose->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

void TfrmBlattwerkMain::createToolBar()
{
    tbMain = addToolBar(QStringLiteral("Symbolleiste"));
    tbMain->setObjectName(QStringLiteral("tbMain"));
    tbMain->setMovable(false);
    tbMain->setFloatable(false);
    tbMain->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tbMain->setIconSize(QSize(16, 16));
    // A null entry in the list becomes a separator.
    for (QAction* a : {actNewGruppe, actNewFormular, actFillOut, (QAction*)nullptr, actEdit, actDelete,
                       (QAction*)nullptr, actPreview, actPrint}) {
        if (!a) {
            tbMain->addSeparator();
            continue;
        }
        tbMain->addAction(a);
        // 94 x 36 pixels, wider where the caption needs it.
        if (QWidget* button = tbMain->widgetForAction(a))
            button->setMinimumSize(std::max(94, button->fontMetrics().horizontalAdvance(a->iconText()) + 16), 36);
    }
}

void TfrmBlattwerkMain::createMenus()
{
    QMenuBar* mnuMain = menuBar();
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    QMenu* datei = mnuMain->addMenu(QStringLiteral("&Datei"));
    datei->addAction(actClose);

    // The "Aktionen" menu and the context menu list the same action objects in the same order, so
    // enabling or hinting one action changes both.
    auto addActions = [this](QMenu* menu) {
        for (QAction* a :
             {actNewGruppe, actNewFormular, actFormularAusPdf, actFillOut, actKopie, actCsvAusfuellen,
              (QAction*)nullptr, actEdit, actDelete, (QAction*)nullptr, actPreview, actPrint, actSaveAsPdf}) {
            if (a)
                menu->addAction(a);
            else
                menu->addSeparator();
        }
    };
    addActions(mnuMain->addMenu(QStringLiteral("&Aktionen")));

    QMenu* extra = mnuMain->addMenu(QStringLiteral("E&xtra"));
    extra->addAction(actSettings);
    extra->addAction(actDruckerausgleich);
    extra->addSeparator();
    extra->addAction(actBackup);
    extra->addAction(actRestore);

    QMenu* hilfe = mnuMain->addMenu(QStringLiteral("&Hilfe"));
    hilfe->addAction(actFernwartung);
    hilfe->addSeparator();
    hilfe->addAction(actDownload);
    hilfe->addSeparator();
    hilfe->addAction(actPrograminfo);
    hilfe->addAction(actInfo);

    pmUebersicht = new QMenu(this);
    pmUebersicht->setObjectName(QStringLiteral("pmUebersicht"));
    addActions(pmUebersicht);
}

void TfrmBlattwerkMain::setHint(QAction* action, const QString& hint)
{
    action->setProperty(kHintProperty, hint);
    // The tool tip follows the hint; eventFilter hides it when the hint is empty.
    action->setToolTip(hint);
}

QString TfrmBlattwerkMain::Hint(const QAction* action)
{
    return action->property(kHintProperty).toString();
}

void TfrmBlattwerkMain::UpdateActions()
{
    const TNodeRecord* rec = selectedRecord();
    const bool selected = rec != nullptr;
    // typ is -1 both when nothing is selected and when several rows are selected, because
    // SelectedNode only reports a single selection.
    const int typ = selected ? rec->Typ : -1;
    actNewGruppe->setEnabled(dmMain && dmMain->Connected());
    actBackup->setEnabled(dmMain && dmMain->Connected());
    // Any selected node allows a new form, since SelectedGruppeID climbs from a form or copy up to
    // its group.
    actNewFormular->setEnabled(selected);
    actFormularAusPdf->setEnabled(selected);
    actFillOut->setEnabled(typ == ntFormular || typ == ntInhalt);
    actKopie->setEnabled(typ == ntInhalt);
    actCsvAusfuellen->setEnabled(typ == ntFormular);
    actEdit->setEnabled(selected);
    // True only for more than one selected row with every row a copy; a mixed selection gives an
    // empty list.
    const bool severalCopies = SelectedInhaltIDs().size() > 1;
    actDelete->setEnabled(selected || severalCopies);
    actPreview->setEnabled(typ == ntInhalt);
    actPrint->setEnabled(typ == ntInhalt || severalCopies);
    actSaveAsPdf->setEnabled(typ == ntInhalt || severalCopies);

    static const char* const editHints[] = {"Gruppe bearbeiten", "Formular bearbeiten", "Inhalt bearbeiten"};
    static const char* const deleteHints[] = {"Gruppe löschen", "Formular löschen", "Inhalt löschen"};
    // The hint arrays are indexed by the type value in the order group, form, copy; any other
    // value gets an empty hint.
    const bool known = typ >= ntGruppe && typ <= ntInhalt;
    setHint(actEdit, known ? QString::fromUtf8(editHints[typ]) : QString());
    setHint(actDelete,
            severalCopies ? QStringLiteral("Inhalte löschen")
                : known   ? QString::fromUtf8(deleteHints[typ])
                          : QString());
    lblNummer->setText(selected ? NodeNumberText(*rec) : QString());
}

void TfrmBlattwerkMain::actNewGruppeExecute()
{
    if (dmMain)
        NewGruppe(this, dmMain->ProgrammID());
}

void TfrmBlattwerkMain::actNewFormularExecute()
{
    TfrmFormular::NewFormular(this, SelectedGruppeID());
}

void TfrmBlattwerkMain::actFormularAusPdfExecute()
{
    TfrmFormular::NewFormularFromPdf(this, SelectedGruppeID());
}

void TfrmBlattwerkMain::actFillOutExecute()
{
    // SelectedFormularID gives the form itself or the form a selected copy belongs to, and -1 for
    // a group or no single selection.
    const int formularId = SelectedFormularID();
    if (formularId >= 0)
        TfrmInhalt::FillOut(this, formularId);
}

void TfrmBlattwerkMain::actKopieExecute()
{
    const TNodeRecord* rec = selectedRecord();
    if (!rec || rec->Typ != ntInhalt)
        return;
    const int id = DuplicateInhalt(rec->ID);
    // The reload has to come first so that the new copy has a node that SelectByID can find.
    LoadTree();
    SelectByID(id);
}

void TfrmBlattwerkMain::actCsvAusfuellenExecute()
{
    const int formularId = SelectedFormularID();
    // A result of 0 from FillFromCsv skips the reload; otherwise the form stays selected after it.
    if (formularId < 0 || FillFromCsv(this, formularId) == 0)
        return;
    LoadTree();
    SelectByID(formularId);
}

void TfrmBlattwerkMain::actEditExecute()
{
    const TNodeRecord* rec = selectedRecord();
    if (!rec)
        return;
    switch (rec->Typ) {
    case ntGruppe:
        EditGruppe(this, rec->ID);
        break;
    case ntFormular:
        TfrmFormular::EditFormular(this, rec->ID);
        break;
    case ntInhalt:
        TfrmInhalt::EditInhalt(this, rec->ID);
        break;
    }
}

void TfrmBlattwerkMain::actDeleteExecute()
{
    // Several selected copies go to the bulk delete; a single node of any type takes the path
    // below.
    if (const QList<int> ids = SelectedInhaltIDs(); ids.size() > 1)
        return deleteCopies(ids);
    const TNodeRecord* rec = selectedRecord();
    if (!rec)
        return;
    // The fields are copied because the record lives in the model, which the reload below
    // rebuilds.
    const int id = rec->ID;
    const QString name = rec->Bezeichnung;
    const int typ = rec->Typ;
    // Only the row as shown is deleted, not what another user made of it.
    const qint64 version = rec->Version;
    bool deleted = false;
    try {
        switch (typ) {
        case ntGruppe:
            deleted = DeleteGruppe(id, name, version);
            break;
        case ntFormular:
            deleted = TfrmFormular::DeleteFormular(id, name, version);
            break;
        case ntInhalt:
            deleted = TfrmInhalt::DeleteInhalt(id, name, version);
            break;
        }
    } catch (const EBLWRecordNotFound& e) {
        // Another user deleted the row meanwhile: after the message its
        // stale node leaves the tree like a deleted one.
        nvx::ShowException(e);
        deleted = true;
    } catch (const EBLWRecordChanged& e) {
        // Another user changed it meanwhile: the tree shows what it is now.
        nvx::ShowException(e);
        deleted = true;
    }
    // The deleted node and what hung below it leave the tree at once.
    if (deleted)
        LoadTree();
}

void TfrmBlattwerkMain::actPreviewExecute()
{
    const TNodeRecord* rec = selectedRecord();
    if (rec && rec->Typ == ntInhalt)
        TfrmInhalt::PreviewInhalt(this, rec->ID);
}

void TfrmBlattwerkMain::actPrintExecute()
{
    if (const QList<int> ids = SelectedInhaltIDs(); ids.size() > 1)
        return printCopies(ids);
    const TNodeRecord* rec = selectedRecord();
    if (rec && rec->Typ == ntInhalt)
        TfrmInhalt::PrintInhalt(this, rec->ID);
}

void TfrmBlattwerkMain::actSaveAsPdfExecute()
{
    if (const QList<int> ids = SelectedInhaltIDs(); ids.size() > 1)
        return saveCopiesAsPdf(ids);
    const TNodeRecord* rec = selectedRecord();
    if (!rec || rec->Typ != ntInhalt)
        return;
    // One copy is prepared, the user is asked about fields that do not print as they should, and
    // only then is the PDF saved.
    const blw::TInhaltExport copy(rec->ID);
    blw::TfrxReport report;
    copy.Prepare(report);
    if (blw::AcceptPrintProblems(copy.Formular(), report, QStringLiteral("als PDF speichern")))
        blw::SaveReportAsPdf(report, this);
}

void TfrmBlattwerkMain::actSettingsExecute()
{
    // The window is only refreshed when EditSettings reports true.
    if (EditSettings(this))
        RefreshMain();
}

void TfrmBlattwerkMain::actDruckerausgleichExecute()
{
    EditDruckerausgleich(this);
}

void TfrmBlattwerkMain::actBackupExecute()
{
    BackupInteractive(this);
}

void TfrmBlattwerkMain::actRestoreExecute()
{
    // After a restore the program works with the new database; after a
    // failed switch it has reopened the old one.
    RestoreInteractive(this);
    // Refreshed either way, so the status bar names the database in use.
    RefreshMain();
}

void TfrmBlattwerkMain::actDownloadExecute()
{
    // The download program replaces the program's files: the program ends once it runs.
    if (updatelauncher::InteractiveUpdate())
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TfrmBlattwerkMain::StartUpdateTimer()
{
    timerDownload->start();
}

void TfrmBlattwerkMain::timerDownloadTimer()
{
    timerDownload->stop();
    // Without a data module there is no stored time of the last check, so no check is made.
    if (dmMain)
        updatelauncher::SilentCheck(dmMain->LastUpdateCheck, updatelauncher::NoticeSocket(), this);
}

QString TfrmBlattwerkMain::RemoteSupportProgram()
{
    return nvx::GetMakerProgramFolder() + QString::fromLatin1(kRemoteSupportFile);
}

void TfrmBlattwerkMain::actFernwartungExecute()
{
    const QString program = RemoteSupportProgram();
    // startDetached is only tried for an existing file; it runs in the folder the program lies in
    // and outlives this window.
    const bool started = QFileInfo(program).isFile()
        && QProcess::startDetached(program, {}, QFileInfo(program).absolutePath());
    if (!started)
        nvx::ShowError(QStringLiteral("Die Fernwartung konnte nicht gestartet werden."));
}

void TfrmBlattwerkMain::actInfoExecute()
{
    ShowAbout(this);
}

// --- selection ----------------------------------------------------------------

int TfrmBlattwerkMain::SelectedNode() const
{
    const QModelIndexList rows = vstUebersicht->selectionModel()->selectedRows(0);
    // -1 unless exactly one row is selected.
    return rows.size() != 1 ? -1 : m_model->nodeOf(rows.first());
}

namespace {

// The rows from the top of the tree down to index.
QList<int> treePath(QModelIndex index)
{
    // A node's path lists its row at each level from the top, e.g. row 2 below top row 1 gives [1,
    // 2].
    QList<int> path;
    for (; index.isValid(); index = index.parent())
        path.prepend(index.row());
    return path;
}

QModelIndexList inTreeOrder(QModelIndexList rows)
{
    // Paths compare element by element, so a parent sorts before its children and rows come out as
    // they are shown: [0, 3] < [1] < [1, 0].
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return treePath(a) < treePath(b); });
    return rows;
}

} // namespace

QList<int> TfrmBlattwerkMain::SelectedInhaltIDs() const
{
    QList<int> ids;
    // The selection model reports rows in selection order; sorting makes the IDs follow the tree
    // from top to bottom.
    for (const QModelIndex& row : inTreeOrder(vstUebersicht->selectionModel()->selectedRows(0))) {
        const TNodeRecord& rec = m_model->node(m_model->nodeOf(row));
        if (rec.Typ != ntInhalt)
            return {};
        ids << rec.ID;
    }
    return ids;
}

namespace {

// The prepared pages of stored copies, one after the other, after one
// question about what does not print as it should (each sentence begins
// with its copy's name); false when the user went back.
bool prepareCopies(const QList<int>& ids, const QString& action, std::vector<blw::TfrxPreparedPage>& pages)
{
    std::vector<blw::TFieldProblem> problems;
    for (const int id : ids) {
        const blw::TInhaltExport copy(id);
        blw::TfrxReport report;
        copy.Prepare(report);
        // The pages of all copies are appended in the order of ids, so they print or save as one
        // document.
        pages.insert(pages.end(), report.PreparedPages().begin(), report.PreparedPages().end());
        for (blw::TFieldProblem& p : blw::FieldProblems(copy.Formular(), report.Problems())) {
            // Each problem is prefixed with its copy's name, e.g. "Rechnung 3": followed by the
            // message, so one question can cover every copy.
            p.Message = QStringLiteral("\"%1\": %2").arg(copy.Name(), p.Message);
            problems.push_back(std::move(p));
        }
    }
    // Without problems there is no question; otherwise a yes goes on and a no returns false.
    return problems.empty() || nvx::AskYesNo(blw::PrintProblemQuestion(problems, action));
}

QString copiesTitle(const QList<int>& ids)
{
    return QStringLiteral("%1 ausgefüllte Formulare").arg(ids.size());
}

} // namespace

void TfrmBlattwerkMain::printCopies(const QList<int>& ids)
{
    std::vector<blw::TfrxPreparedPage> pages;
    if (prepareCopies(ids, QStringLiteral("drucken"), pages))
        blw::PrintPreparedPages(pages, copiesTitle(ids), this);
}

void TfrmBlattwerkMain::saveCopiesAsPdf(const QList<int>& ids)
{
    std::vector<blw::TfrxPreparedPage> pages;
    if (prepareCopies(ids, QStringLiteral("als PDF speichern"), pages))
        blw::SavePagesAsPdf(pages, copiesTitle(ids), this);
}

void TfrmBlattwerkMain::deleteCopies(const QList<int>& ids)
{
    QStringList names;
    // The names are gathered in the same tree order as SelectedInhaltIDs, so the question lists
    // them as the IDs are deleted.
    for (const QModelIndex& row : inTreeOrder(vstUebersicht->selectionModel()->selectedRows(0)))
        names << m_model->node(m_model->nodeOf(row)).Bezeichnung;
    if (!nvx::AskYesNo(
            QStringLiteral("Sollen diese %1 Inhalte gelöscht werden?\r\r%2").arg(ids.size()).arg(names.join(u'\r'))))
        return;
    for (const int id : ids) {
        try {
            // A copy already gone is skipped and the rest are still deleted; any other exception
            // leaves the loop and the tree is not reloaded.
            TBLWBasis::DeleteByID(TBLWKind::Inhalt, id);
        } catch (const EBLWRecordNotFound&) {
            // another user deleted it meanwhile
        }
    }
    LoadTree();
}

const TNodeRecord* TfrmBlattwerkMain::selectedRecord() const
{
    const int n = SelectedNode();
    // The pointer refers into the model; callers that reload the tree copy what they need first.
    return n < 0 ? nullptr : &m_model->node(n);
}

int TfrmBlattwerkMain::SelectedFormularID() const
{
    const int n = SelectedNode();
    if (n < 0)
        return -1;
    switch (m_model->node(n).Typ) {
    case ntFormular:
        return m_model->node(n).ID;
    case ntInhalt: {
        // A copy's form is its parent node; a copy without a parent gives -1.
        const int form = m_model->parentNode(n);
        return form < 0 ? -1 : m_model->node(form).ID;
    }
    default:
        return -1;
    }
}

int TfrmBlattwerkMain::SelectedGruppeID() const
{
    int n = SelectedNode();
    if (n < 0)
        return -1;
    // Up from a copy or a form to its group.
    for (int steps = m_model->node(n).Typ; steps > 0 && m_model->parentNode(n) >= 0; --steps)
        n = m_model->parentNode(n);
    return m_model->node(n).Typ == ntGruppe ? m_model->node(n).ID : -1;
}

bool TfrmBlattwerkMain::SelectByID(int id)
{
    // -1 lets findNode search every form, and ask the database for the form when that fails.
    const int node = findNode(id, -1);
    if (node < 0)
        return false;
    // ClearAndSelect replaces any earlier selection and makes the node the current one.
    selectNode(node, QItemSelectionModel::ClearAndSelect);
    return true;
}

// --- loading --------------------------------------------------------------------

QString TfrmBlattwerkMain::StatusText() const
{
    return lblStatus->text();
}

void TfrmBlattwerkMain::RefreshMain()
{
    setWindowTitle(nvx::TApplication::Title());
    // Without a data module the status bar shows the label with no name.
    lblStatus->setText(QStringLiteral(" Datenbank: ") + (dmMain ? dmMain->DatabaseName() : QString()));
    LoadTree();
}

TfrmBlattwerkMain::TTreeState TfrmBlattwerkMain::treeState() const
{
    TTreeState state;
    // A copy is stored with its form's ID because copies are looked up within their form; other
    // nodes get -1.
    auto withForm = [this](int node) {
        const int parent = m_model->parentNode(node);
        const bool copy = m_model->node(node).Typ == ntInhalt && parent >= 0;
        return std::pair<int, int>(m_model->node(node).ID, copy ? m_model->node(parent).ID : -1);
    };
    const int current = m_model->nodeOf(vstUebersicht->currentIndex());
    const QModelIndexList rows = vstUebersicht->selectionModel()->selectedRows(0);
    // The current node first: it is the one scrolled to.
    if (current >= 0
        && vstUebersicht->selectionModel()->isRowSelected(vstUebersicht->currentIndex().row(),
                                                          vstUebersicht->currentIndex().parent()))
        state.selected.push_back(withForm(current));
    for (const QModelIndex& row : rows)
        if (const int n = m_model->nodeOf(row); n >= 0 && n != current)
            state.selected.push_back(withForm(n));
    return state;
}

void TfrmBlattwerkMain::LoadTree()
{
    // The reload keeps what the user sees: the selected nodes and the forms
    // the user opened, by identifier.
    const TTreeState before = treeState();
    std::vector<int> groupsWithForms;
    std::vector<int> openForms;

    // Groups and forms now; a form's copies when it is opened, searched or
    // selected (the model asks the reader). A failed read leaves the tree
    // empty; the error reaches the caller.
    vstUebersicht->setUpdatesEnabled(false);
    // The guard turns painting back on and updates the actions on every way out, a thrown read
    // included.
    const auto painting = qScopeGuard([this] {
        vstUebersicht->setUpdatesEnabled(true);
        UpdateActions();
    });
    m_model->beginLoad();
    // Cleared before the read, so after a failed read ReloadTreeIfChanged sees a difference and
    // loads again.
    m_loadedRows.clear();
    std::vector<TUebersichtRow> rows;
    try {
        if (dmMain)
            rows = ReadGroupsAndForms(*dmMain);
    } catch (...) {
        // The model is taken out of its loading state before the error is passed on.
        m_model->endLoad();
        throw;
    }
    m_loadedRows = rows;
    const nvx::TDateTime now = nvx::ToDateTime(QDateTime::currentDateTime());
    // Forms attach to the latest group before them, so the rows must list each group before its
    // forms; a form before any group is dropped.
    int group = -1;
    for (const TUebersichtRow& row : rows) {
        if (row.Typ == ntGruppe) {
            group = m_model->AddNode(-1, nodeRecordOf(row, now));
        } else if (row.Typ == ntFormular && group >= 0) {
            // HasCopies tells the model that the form has children to read later through the copy
            // reader.
            const int form = m_model->AddNode(group, nodeRecordOf(row, now), row.HasCopies);
            // A group is listed once as long as its forms follow each other.
            if (groupsWithForms.empty() || groupsWithForms.back() != group)
                groupsWithForms.push_back(group);
            if (row.HasCopies && m_openedForms.contains(row.ID))
                openForms.push_back(form);
        }
    }
    m_model->endLoad();

    // Groups are expanded before forms so that every opened form's parent is already open.
    for (int g : groupsWithForms)
        vstUebersicht->expand(m_model->indexOf(g));
    for (int form : openForms)
        vstUebersicht->expand(m_model->indexOf(form));
    // When none of the earlier nodes is found, the first top row becomes current and selected.
    if (!restoreSelection(before.selected) && m_model->rowCount() > 0)
        vstUebersicht->selectionModel()->setCurrentIndex(
            m_model->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TfrmBlattwerkMain::ReloadTreeIfChanged()
{
    // A missing or closed connection, or different groups and forms, means a full reload.
    if (!dmMain || !dmMain->Connected() || ReadGroupsAndForms(*dmMain) != m_loadedRows) {
        LoadTree();
        return;
    }
    // The copies of every form whose copies the tree holds.
    for (int form = 0; form < m_model->nodeCount(); ++form) {
        // Forms whose copies are still unread have nothing shown to compare.
        if (m_model->node(form).Typ != ntFormular || m_model->CopiesUnread(form))
            continue;
        const std::vector<TUebersichtRow> copies = ReadCopiesOf(*dmMain, m_model->node(form).ID);
        const std::vector<int>& shown = m_model->childNodes(form);
        // The four-iterator form also compares lengths, so a copy added or removed counts as a
        // change.
        const bool same = std::equal(
            copies.begin(), copies.end(), shown.begin(), shown.end(),
            [this](const TUebersichtRow& row, int node) { return m_model->node(node) == nodeRecordOf(row, 0); });
        if (!same) {
            LoadTree();
            return;
        }
    }
}

bool TfrmBlattwerkMain::restoreSelection(const std::vector<std::pair<int, int>>& selected)
{
    bool any = false;
    for (const auto& [id, formularId] : selected) {
        const int node = findNode(id, formularId);
        if (node < 0)
            continue;
        // The first node found replaces the selection and is scrolled to the middle; each later
        // one is added.
        selectNode(node, any ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
        if (!any)
            vstUebersicht->scrollTo(m_model->indexOf(node), QAbstractItemView::PositionAtCenter);
        any = true;
    }
    return any;
}

void TfrmBlattwerkMain::selectNode(int node, QItemSelectionModel::SelectionFlags flags)
{
    const QModelIndex index = m_model->indexOf(node);
    // Restored to its old value when selectNode returns, so only these expansions are left out of
    // m_openedForms.
    const QScopedValueRollback<bool> forSelection(m_openingForSelection, true);
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        vstUebersicht->expand(p);
    QItemSelectionModel* selection = vstUebersicht->selectionModel();
    // With Clear the node also becomes the current index; without it the node is only added to the
    // selection.
    if (flags.testFlag(QItemSelectionModel::Clear))
        selection->setCurrentIndex(index, flags | QItemSelectionModel::Rows);
    else
        selection->select(index, flags | QItemSelectionModel::Rows);
}

int TfrmBlattwerkMain::findNode(int id, int formularId) const
{
    int node = m_model->FindByID(id, formularId);
    // A copy whose form is not known here (a new one, or one of a form not
    // read yet): the database names its form.
    if (node < 0 && dmMain && dmMain->Connected())
        if (const int form = FormularOfInhalt(*dmMain, id); form >= 0 && form != formularId)
            node = m_model->FindByID(id, form);
    return node;
}

// --- events ---------------------------------------------------------------------

void TfrmBlattwerkMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first show loads the tree, after start-up has made the database ready.
    if (m_shown)
        return;
    m_shown = true;
    RefreshMain();
    // Maximised once the window is on screen.
    QMetaObject::invokeMethod(
        this, [this] { setWindowState(windowState() | Qt::WindowMaximized); }, Qt::QueuedConnection);
}

bool TfrmBlattwerkMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == nvx::WM_REFRESH) {
        // Each notice is consumed here and goes no further.
        LoadTree();
        return true;
    }
    if (event->type() == nvx::BLW_OVERVIEWCHANGED) {
        // Only reloads when the groups, forms or read copies differ from what the tree shows.
        ReloadTreeIfChanged();
        return true;
    }
    if (event->type() == nvx::BLW_CONNECTIONCHANGED) {
        UpdateActions();
        return true;
    }
    if (event->type() == nvx::WM_UPDATENOTICE) {
        nvx::ShowInformation(
            updatelauncher::UpdateNoticeText(static_cast<nvx::TUpdateNoticeEvent*>(event)->ReleaseDay));
        return true;
    }
    // An action without a hint shows no tool tip.
    if (event->type() == QEvent::ToolTip) {
        if (auto* button = qobject_cast<QToolButton*>(watched))
            if (button->defaultAction() && button->parentWidget() == tbMain && Hint(button->defaultAction()).isEmpty())
                return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
