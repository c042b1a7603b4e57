/*
 * A window for filling in a copy of a form. The values live in a two-column table, one row per
 * field key, and can be edited there or on a page view, where a line editor floats over the
 * selected mark. Tab 0 shows the table and tab n shows form page n-1. Every change to the table
 * reruns CheckValues, which builds and prepares a throwaway report to find values that will not
 * print as they should, then colours rows, flags marks and fills the status line. Preview, print
 * and PDF build the real report from the same rows and ask about problems first; saving writes the
 * rows back into the record.
 */
#include "fillin/window/frminhalt.h"
#include "data/dmmain.h"
#include "designer/surface/valuelisteditor.h"
#include "designer/surface/zoombox.h"
#include "fillin/buildreport.h"
#include "fillin/fieldentry.h"
#include "fillin/fieldproof.h"
#include "fillin/printproblems.h"
#include "report/frxsaveaspdf.h"
#include "support/widgets/application.h"
#include "support/dialogservice.h"
#include "support/glyphs.h"
#include "support/messages.h"
#include "support/notifications.h"
#include "report/preview/frxpreview.h"
#include "report/preview/frxprint.h"
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

using namespace blw;

namespace {

// Builds a 16-pixel icon from a named glyph. A glyph that does not load gives an empty icon, so
// the action shows only its caption.
QIcon commandIcon(const char* glyph)
{
    QImage img;
    if (!nvx::LoadGlyph(img, QString::fromLatin1(glyph), 16))
        return QIcon();
    return nvx::GlyphIcon(img, nvx::GlyphCount(img));
}

} // namespace

// The order matters: the tool bar and menus take the actions made by createActions, and the menus
// need the zoom box and the layout made in createControls.
TfrmInhalt::TfrmInhalt(QWidget* owner) : TfrmDetail(owner)
{
    setObjectName(QStringLiteral("frmInhalt"));
    createActions();
    createToolBar();
    createControls();
    createMenus();
    // The window sees every event of its controls first (keys, the page
    // editor's focus, the page's size).
    qApp->installEventFilter(this);
}

TfrmInhalt::~TfrmInhalt()
{
    qApp->removeEventFilter(this);
    // The surface must not call back into a window that is going, nor
    // outlive the pages it shows.
    Workspace->OnSelect = nullptr;
    Workspace->OnChangeIndex = nullptr;
    Workspace->OnGetText = nullptr;
    Workspace->OnTextmarkClick = nullptr;
    // The editor is counted as closed here without committing its text to the table.
    m_activeEditor = nullptr;
    Workspace->SetPage(nullptr);
}

// --- building -------------------------------------------------------------------

void TfrmInhalt::createActions()
{
    // Each action runs its handler through HandleExceptions, so an error in preview, print or save
    // is reported instead of escaping the slot. slot is a member pointer called on this window.
    auto make = [this](const QString& caption, const char* glyph, auto slot) {
        auto* a = new QAction(caption, this);
        a->setIconText(caption); // the tool bar keeps the underlined letter
        a->setToolTip(nvx::StripAccelerators(caption));
        if (glyph)
            a->setIcon(commandIcon(glyph));
        connect(a, &QAction::triggered, this, [this, slot] { nvx::HandleExceptions([&] { (this->*slot)(); }); });
        return a;
    };
    actPreview = make(QStringLiteral("&Vorschau"), "BTNVORSCHAU", &TfrmInhalt::actPreviewExecute);
    actPrint = make(QStringLiteral("&Drucken"), "BTNDRUCKEN", &TfrmInhalt::actPrintExecute);
    actSaveAsPdf = make(QStringLiteral("Als &PDF speichern..."), "BTNEXPORTIEREN", &TfrmInhalt::actSaveAsPdfExecute);
    // The field proof shares the print glyph and appears only in the menu; the tool bar list below
    // leaves it out.
    actFieldProof = make(QStringLiteral("Probedruck der &Felder..."), "BTNDRUCKEN", &TfrmInhalt::actFieldProofExecute);
    actFieldProof->setToolTip(
        QStringLiteral("Die Rahmen und Namen der Felder auf leeres Papier drucken, zum Vergleich mit dem Formular"));
    actSave = make(QStringLiteral("&Speichern"), "BTNSPEICHERN", &TfrmInhalt::actSaveExecute);
    actSaveAndClose = make(QStringLiteral("Speichern und Sc&hließen"), "BTNSPEICHERN",
                           &TfrmInhalt::actSaveAndCloseExecute);
    SetUpSaveAction(actSave);
    actPreview->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    actPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    actSaveAsPdf->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
}

void TfrmInhalt::createToolBar()
{
    tbDesigner = new QToolBar;
    tbDesigner->setObjectName(QStringLiteral("tbDesigner"));
    tbDesigner->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbDesigner->setIconSize(QSize(20, 20));
    // nullptr stands for a separator.
    for (QAction* a : {actPreview, actPrint, actSaveAsPdf, (QAction*)nullptr, actSave, actSaveAndClose}) {
        if (a)
            tbDesigner->addAction(a);
        else
            tbDesigner->addSeparator();
    }
}

void TfrmInhalt::createControls()
{
    // Name and zoom.
    edtBez = new QLineEdit;
    // The name field takes no more characters than the stored name of a copy may hold.
    edtBez->setMaxLength(TBLWBasis::NameLength(TBLWKind::Inhalt));
    edtBez->setObjectName(QStringLiteral("edtBez"));
    cobxZoom = new QComboBox;
    cobxZoom->setObjectName(QStringLiteral("cobxZoom"));
    auto* lblBez = new QLabel(QStringLiteral("&Bezeichnung"));
    lblBez->setBuddy(edtBez);
    auto* lblZoom = new QLabel(QStringLiteral("&Zoom"));
    lblZoom->setBuddy(cobxZoom);
    auto* pnlTop = new QGridLayout;
    pnlTop->setContentsMargins(8, 8, 8, 4);
    pnlTop->addWidget(lblBez, 0, 0);
    pnlTop->addWidget(edtBez, 0, 1);
    pnlTop->addWidget(lblZoom, 1, 0);
    pnlTop->addWidget(cobxZoom, 1, 1);
    pnlTop->setColumnMinimumWidth(0, 92);
    pnlTop->setColumnStretch(2, 1);
    edtBez->setMinimumWidth(300);
    cobxZoom->setMinimumWidth(300);

    TabSet = new QTabBar;
    TabSet->setObjectName(QStringLiteral("TabSet"));
    TabSet->setExpanding(false);
    TabSet->setDrawBase(true);
    // NoFocus keeps the tab bar out of the Tab order that DialogKey builds by hand; pages are
    // turned by click or through TabKey.
    TabSet->setFocusPolicy(Qt::NoFocus);

    // The table.
    vleInhalt = new TValueListEditor;
    vleInhalt->setObjectName(QStringLiteral("vleInhalt"));
    vleInhalt->setHorizontalHeaderLabels({QStringLiteral("Feld"), QStringLiteral("Inhalt")});
    vleInhalt->horizontalHeader()->show();
    vleInhalt->setColumnWidth(0, 150);
    // Any edit in the table repaints the page, whose marks show the table's values through
    // WorkspaceGetText, and reruns the checks.
    vleInhalt->OnStringsChange = [this] {
        Workspace->update();
        CheckValues();
    };
    // Moving to another row shows that row's problems in the status line.
    connect(vleInhalt, &QTableWidget::currentCellChanged, this, [this] { ShowStatus(); });
    pnlTabelle = new QWidget;
    pnlTabelle->setObjectName(QStringLiteral("pnlTabelle"));
    auto* tableLayout = new QVBoxLayout(pnlTabelle);
    tableLayout->setContentsMargins(3, 3, 3, 3);
    tableLayout->addWidget(vleInhalt);

    // The page.
    ScrollBox = new TFormularScrollBox;
    Workspace = new TFormularWorkspace(ScrollBox->Content());
    Workspace->setVisible(true);
    Workspace->SetColor(Qt::white);
    Workspace->SetDesignMode(false);
    Workspace->SetPixelsPerInch(logicalDpiY());
    Workspace->OnSelect = [this](TFormularWorkspace* sender) { WorkspaceSelect(sender); };
    Workspace->OnGetText = [this](const QString& name, QString& text) { WorkspaceGetText(name, text); };
    Workspace->OnChangeIndex = [this](int index) { return WorkspaceChangeIndex(index); };
    Workspace->OnTextmarkClick = [this](int index) { WorkspaceTextmarkClick(index); };
    // The zoom box ties the combo to the workspace and scroll box; a zoom resizes the workspace,
    // and the event filter answers that by placing the editor again.
    Zoom = new TZoomBox(cobxZoom, Workspace, ScrollBox);

    // As a child of the workspace, the editor can take the rect from TextmarkRect directly as its
    // geometry and scrolls with the page.
    edtEditor = new QLineEdit(Workspace);
    edtEditor->setObjectName(QStringLiteral("edtEditor"));
    edtEditor->setFrame(false);
    edtEditor->hide();
    // Each keystroke places the editor again, so its width grows with its text.
    connect(edtEditor, &QLineEdit::textChanged, this, [this] { edtEditorChange(); });

    // The stack holds the table and the scroll box; TabSetChange switches between them by widget.
    pnlClient = new QStackedWidget;
    pnlClient->addWidget(pnlTabelle);
    pnlClient->addWidget(ScrollBox);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tbDesigner);
    layout->addLayout(pnlTop);
    layout->addWidget(TabSet);
    layout->addWidget(pnlClient, 1);

    // What the current field's value will look like on paper, when that is
    // not what it should be.
    lblStatus = new QLabel;
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    lblStatus->setTextFormat(Qt::PlainText);
    auto* statusBar = new QStatusBar;
    statusBar->setSizeGripEnabled(false);
    statusBar->addWidget(lblStatus, 1);
    layout->addWidget(statusBar);

    connect(TabSet, &QTabBar::currentChanged, this, [this](int index) { TabSetChange(index); });
}

void TfrmInhalt::createMenus()
{
    // Every command of the tool bar, and the keyboard's, in a menu.
    mnuInhalt = new QMenuBar(this);
    mnuInhalt->setObjectName(QStringLiteral("mnuInhalt"));
    QMenu* inhalt = mnuInhalt->addMenu(QStringLiteral("&Inhalt"));
    inhalt->addActions({actPreview, actPrint, actSaveAsPdf, actFieldProof});
    inhalt->addSeparator();
    inhalt->addActions({actSave, actSaveAndClose});
    mnuInhalt->addMenu(QStringLiteral("&Ansicht"))->addActions({Zoom->actZoomIn, Zoom->actZoomOut, Zoom->actZoom100});
    // The menu bar is set on the layout built in createControls, so createMenus must run after it.
    layout()->setMenuBar(mnuInhalt);
}

// --- class operations ---------------------------------------------------------------

int TfrmInhalt::FillOut(QWidget* owner, int formularId)
{
    // A new copy: the table is read from the fresh record's data as it stands, and the record is
    // tied to its form afterwards.
    TfrmInhalt dlg(owner);
    dlg.LoadFormularTable(formularId);
    dlg.m_record.SetFormularID(formularId);
    dlg.setWindowTitle(QStringLiteral(" Formular \"%1\" ausfüllen").arg(dlg.m_formularRecord.Bezeichnung()));
    return nvx::DialogService::execDialog(&dlg);
}

int TfrmInhalt::EditInhalt(QWidget* owner, int inhaltId)
{
    TfrmInhalt dlg(owner);
    dlg.LoadInhalt(inhaltId);
    return nvx::DialogService::execDialog(&dlg);
}

void TfrmInhalt::PreviewInhalt(QWidget* owner, int inhaltId)
{
    TfrmInhalt dlg(owner);
    dlg.LoadInhalt(inhaltId);
    // The window is never shown. The action builds and prepares the report, asks about problems
    // and previews with the owner as parent, because the window is not visible.
    dlg.actPreview->trigger();
}

void TfrmInhalt::PrintInhalt(QWidget* owner, int inhaltId)
{
    TfrmInhalt dlg(owner);
    dlg.LoadInhalt(inhaltId);
    // As with the preview, printing runs without showing the window.
    dlg.actPrint->trigger();
}

int TfrmInhalt::RestoreInhalt(QWidget* owner, const nvx::TRecoveryData& data)
{
    TfrmInhalt dlg(owner);
    dlg.LoadRecovered(data);
    return nvx::DialogService::execDialog(&dlg);
}

bool TfrmInhalt::DeleteInhalt(int inhaltId, const QString& name, qint64 version)
{
    // A No leaves the copy untouched and returns false; the version goes to DeleteByID along with
    // the ID.
    if (!nvx::AskYesNo(QStringLiteral("Soll der Inhalt \"%1\" gelöscht werden?").arg(name)))
        return false;
    TBLWBasis::DeleteByID(TBLWKind::Inhalt, inhaltId, version);
    return true;
}

// --- loading ------------------------------------------------------------------------

void TfrmInhalt::LoadFormularTable(int formularId)
{
    m_formularRecord.Load(formularId);
    // An open editor is committed and closed before the page it lies on is taken away and the form
    // is reloaded.
    edtEditorExit();
    Workspace->SetPage(nullptr);
    m_formular.LoadFromStoredText(m_formularRecord.Daten());
    QStringList captions;
    m_formular.GetPageCaptions(captions);
    // Tab 0 is the table, so tab i shows form page i-1 everywhere in this window.
    captions.prepend(QStringLiteral(" Tabelle "));
    {
        // With signals blocked while the tabs are rebuilt, TabSetChange runs once, explicitly,
        // after m_tabIndex is reset to 0.
        const QSignalBlocker block(TabSet);
        while (TabSet->count() > 0)
            TabSet->removeTab(TabSet->count() - 1);
        for (const QString& c : captions)
            TabSet->addTab(c);
        TabSet->setCurrentIndex(0);
    }
    m_tabIndex = 0;
    TabSetChange(0);
    buildRows(ReadInhalt(m_record.Daten(), m_formular));
    CheckValues();
}

void TfrmInhalt::buildRows(const QList<TInhaltRow>& rows)
{
    // Each key is also its row's caption. Rows, RowOf and CheckValues read the key back from the
    // first column's UserRole data.
    std::vector<TValueListEditor::TItemProp> props;
    for (const TInhaltRow& row : rows)
        props.push_back({row.Key, row.Key, TValueListEditor::esSimple, false, {}});
    vleInhalt->SetRows(props);
    vleInhalt->setHorizontalHeaderLabels({QStringLiteral("Feld"), QStringLiteral("Inhalt")});
    {
        // Signals are blocked, so filling in the loaded values does not reach the table's change
        // handling.
        const QSignalBlocker block(vleInhalt);
        for (int r = 0; r < rows.size(); ++r)
            vleInhalt->item(r, 1)->setText(rows[r].Value);
    }
    // The current cell starts on the first value, so typing begins there.
    if (!rows.isEmpty())
        vleInhalt->setCurrentCell(0, 1);
}

void TfrmInhalt::LoadInhalt(int inhaltId)
{
    m_record.Load(inhaltId);
    // m_stored holds the name and data as saved; CollectInhalt compares against it to drop a
    // change that was undone.
    m_stored = {m_record.Bezeichnung(), m_record.Daten()};
    // LoadFormularTable reads the rows from m_record's data, so the record must be loaded first.
    LoadFormularTable(m_record.FormularID());
    setWindowTitle(QStringLiteral(" Formular \"%1\" - Inhalt bearbeiten").arg(m_formularRecord.Bezeichnung()));
    edtBez->setText(m_record.Bezeichnung());
}

void TfrmInhalt::LoadRecovered(const nvx::TRecoveryData& data)
{
    bool stored = false;
    // stored turns true only if LoadRestoredRecord ran the lambda, that is, loaded the stored
    // copy.
    const QString notice = LoadRestoredRecord(m_record, data, QStringLiteral("Der Inhalt"), [&] {
        LoadInhalt(data.RecordID);
        stored = true;
    });
    if (!stored) {
        // A form that is gone too fails here: its copy cannot be shown.
        LoadFormularTable(data.ParentID);
        m_record.SetFormularID(data.ParentID);
        setWindowTitle(QStringLiteral(" Formular \"%1\" ausfüllen").arg(m_formularRecord.Bezeichnung()));
    }
    // In either case the table is then rebuilt from the recovered content, replacing the rows read
    // from the record.
    buildRows(ReadInhalt(data.Content, m_formular));
    edtBez->setText(data.Bezeichnung);
    AdoptRecoveryFile(data);
    if (!notice.isEmpty())
        nvx::ShowInformation(notice);
}

bool TfrmInhalt::UnsavedWork(nvx::TRecoveryData& data)
{
    // Collecting first lets an undone change count as unmodified, so nothing is offered for
    // recovery.
    CollectInhalt();
    if (!m_record.Modified)
        return false;
    data.Kind = QString::fromLatin1(kRecoveryKind);
    DescribeRecord(m_record, data);
    data.ParentID = m_record.FormularID();
    data.Title = !data.Bezeichnung.isEmpty()
        ? data.Bezeichnung
        : QStringLiteral("Neuer Inhalt von %1").arg(m_formularRecord.Bezeichnung());
    data.Content = m_record.Daten();
    return true;
}

void TfrmInhalt::showEvent(QShowEvent* event)
{
    TfrmDetail::showEvent(event);
    // Only the first show picks the start tab; later shows keep what the user chose.
    if (m_shown)
        return;
    m_shown = true;
    const bool showTable = dmMain && dmMain->ShowFillOutTable;
    // Unless the settings ask for the table, the first form page is shown, if the form has one.
    if (!showTable && TabSet->count() >= 2)
        TabSet->setCurrentIndex(1);
    edtBez->setFocus();
}

// --- the table -----------------------------------------------------------------------

QList<TInhaltRow> TfrmInhalt::Rows() const
{
    QList<TInhaltRow> rows;
    // Keys come from UserRole rather than the visible caption, and values from the second column,
    // in table order.
    for (int r = 0; r < vleInhalt->rowCount(); ++r)
        rows.append({vleInhalt->item(r, 0)->data(Qt::UserRole).toString(), vleInhalt->item(r, 1)->text()});
    return rows;
}

int TfrmInhalt::RowOf(const QString& name) const
{
    // SameFieldName decides the match, and the first matching row wins.
    for (int r = 0; r < vleInhalt->rowCount(); ++r)
        if (SameFieldName(vleInhalt->item(r, 0)->data(Qt::UserRole).toString(), name))
            return r;
    // With -1, Value gives an empty text and SetValue does nothing.
    return -1;
}

QString TfrmInhalt::Value(const QString& name) const
{
    const int r = RowOf(name);
    return r < 0 ? QString() : vleInhalt->item(r, 1)->text();
}

void TfrmInhalt::SetValue(const QString& name, const QString& value)
{
    const int r = RowOf(name);
    if (r >= 0 && vleInhalt->item(r, 1)->text() != value)
        vleInhalt->item(r, 1)->setText(value);
}

bool TfrmInhalt::TableShown() const
{
    return pnlClient->currentWidget() == pnlTabelle;
}

// --- tabs ------------------------------------------------------------------------------

void TfrmInhalt::TabSetChange(int newIndex)
{
    const int oldIndex = m_tabIndex;
    // The editor's and the focus's state is taken before anything changes, since closing the
    // editor moves the focus to the page.
    const bool editorWasShown = m_activeEditor != nullptr;
    const bool focusInView = pnlClient->isAncestorOf(QApplication::focusWidget());
    if (editorWasShown)
        edtEditorExit();
    m_tabIndex = newIndex;
    // m_pictures gets the form page's index, which is -1 for the table tab.
    m_pictures.Show(m_formular, newIndex - 1);
    if (newIndex <= 0) {
        pnlClient->setCurrentWidget(pnlTabelle);
        Workspace->SetPage(nullptr);
        // Focus follows only if it was in the view before, so turning a tab by mouse from the name
        // field leaves the focus there.
        if (focusInView)
            vleInhalt->setFocus();
        return;
    }
    pnlClient->setCurrentWidget(ScrollBox);
    Workspace->SetPage(m_formular.Pages(newIndex - 1));
    if (focusInView && !Workspace->hasFocus())
        Workspace->setFocus();
    // When the editor was open, one opens on the new page at the next input in the direction of
    // the turn, so typing goes on across pages.
    if (editorWasShown)
        Workspace->SelectNextInput(newIndex > oldIndex);
}

bool TfrmInhalt::TabKey(QKeyEvent* event)
{
    const int current = TabSet->currentIndex();
    // TurnedPage decides whether the key turns the page and to which tab; a key it does not take
    // goes on to DialogKey.
    const std::optional<int> page = TurnedPage(event, current, TabSet->count());
    if (!page)
        return false;
    if (*page != current)
        TabSet->setCurrentIndex(*page);
    return true;
}

// --- the page view ------------------------------------------------------------------------

void TfrmInhalt::WorkspaceGetText(const QString& name, QString& text)
{
    // An empty value shows the field's name in brackets on the page, e.g. [PLZ], so unfilled
    // fields can still be found.
    text = Value(name);
    if (text.isEmpty())
        text = QLatin1Char('[') + name + QLatin1Char(']');
}

bool TfrmInhalt::WorkspaceChangeIndex(int)
{
    // Any change of selection first commits and closes the editor of the old field.
    if (m_activeEditor)
        edtEditorExit();
    return true;
}

void TfrmInhalt::WorkspaceSelect(TFormularWorkspace* sender)
{
    // With no mark selected, only the editor state is cleared and the page repainted.
    const TTextmark* mark = sender->Textmark(sender->SelectedIndex());
    if (!mark) {
        m_activeEditor = nullptr;
        m_editorField.clear();
        sender->SetEditorActive(false);
        sender->update();
        return;
    }
    m_activeEditor = edtEditor;
    m_editorField = mark->Name;
    ShowStatus();
    sender->SetEditorActive(true);
    {
        // Blocked so the loaded value does not count as typing. setModified(false) then marks it
        // untouched, so CommitEditor writes back only after the user changes it.
        const QSignalBlocker block(edtEditor);
        edtEditor->setText(Value(mark->Name));
    }
    placeEditor();
    edtEditor->setModified(false);
    edtEditor->show();
    edtEditor->raise();
    edtEditor->selectAll();
    edtEditor->setFocus();
}

void TfrmInhalt::WorkspaceTextmarkClick(int index)
{
    // Only a click on the mark that is already selected is handled here.
    if (index != Workspace->SelectedIndex())
        return;
    // A click on the field takes the user into it, also when it was
    // selected already: its editor opens if something closed it, and gets
    // the focus if the page took it (a click on a window that was not yet
    // active). Wherever the click landed, the whole value is selected, as
    // after Tab.
    if (!m_activeEditor)
        WorkspaceSelect(Workspace);
    else if (!edtEditor->hasFocus())
        edtEditor->setFocus(Qt::MouseFocusReason);
    if (m_activeEditor)
        m_activeEditor->selectAll();
}

void TfrmInhalt::placeEditor()
{
    const TTextmark* mark = Workspace->Textmark(Workspace->SelectedIndex());
    if (!mark)
        return;
    // The editor takes the mark's font at the page's zoom, so the typed text looks as it does on
    // the page.
    edtEditor->setFont(Workspace->ScaledFont(mark->Font));
    // Two characters of room to type, and a margin of 2 pixels all round.
    const QRect r = Workspace->TextmarkRect(mark, edtEditor->text() + QStringLiteral("##"));
    // E.g. for the value "123" the rect is measured for "123##", then widened by 2 pixels on each
    // side.
    edtEditor->setGeometry(r.adjusted(-2, -2, 2, 2));
}

void TfrmInhalt::edtEditorChange()
{
    if (m_activeEditor)
        placeEditor();
}

void TfrmInhalt::CommitEditor()
{
    // Nothing is written while the editor is closed or its text is untouched since it opened or
    // was last committed.
    if (!m_activeEditor || !m_activeEditor->isModified())
        return;
    SetValue(m_editorField, m_activeEditor->text());
    // This reset makes a second commit of the same text write nothing.
    m_activeEditor->setModified(false);
}

void TfrmInhalt::leaveEditor()
{
    // m_closingEditor stops re-entry. Moving the focus to the page inside edtEditorExit sends the
    // focus-out and focus-in events that the event filter answers with leaveEditor.
    if (!m_activeEditor || m_closingEditor)
        return;
    edtEditorExit();
    // The field is let go as well, so that a click on it opens the editor
    // again.
    Workspace->SelectTextmark(-1);
}

void TfrmInhalt::edtEditorExit()
{
    if (!m_activeEditor || m_closingEditor)
        return;
    // The flag is set for the whole closing, so the focus change below does not call back into
    // leaveEditor or close twice.
    m_closingEditor = true;
    CommitEditor();
    // The focus goes to the page rather than to whatever comes next.
    if (edtEditor->hasFocus() && Workspace->isVisible())
        Workspace->setFocus();
    edtEditor->hide();
    Workspace->SetEditorActive(false);
    Workspace->update();
    m_activeEditor = nullptr;
    m_editorField.clear();
    m_closingEditor = false;
}

// --- values that do not print as they should ------------------------------------------

void TfrmInhalt::CheckValues()
{
    const QList<TInhaltRow> rows = Rows();
    // One lookup over the current rows feeds the test report, as printing would build it.
    const TFieldValues values = FieldValuesOf(rows);
    // The list is rebuilt from scratch, so nothing from an earlier check survives.
    m_problems.clear();
    // Entries the field's format cannot take, at the first mark of each name.
    for (const TInhaltRow& row : rows)
        if (const TTextmark* mark = m_formular.FindTextmark(row.Key))
            if (const auto message = EntryProblem(*mark, row.Value))
                m_problems.push_back({0, 0, mark->Name, *message});
    // Values too long for their fields, formulas that fail. A form that
    // cannot be printed at all says so when it is printed.
    try {
        // This throwaway report means checking never touches frxReport, which is kept for output.
        TfrxReport check;
        BuildReport(check, m_formular, edtBez->text(), values);
        check.Prepare();
        for (TFieldProblem& p : FieldProblems(m_formular, check.Problems()))
            m_problems.push_back(std::move(p));
    } catch (const std::exception&) {
    }

    // Every mark whose name has a problem is flagged, on every page, including marks other than
    // the one the problem came from.
    QSet<const TTextmark*> flagged;
    for (int i = 0; i < m_formular.PageCount(); ++i) {
        const TFormularPage* page = m_formular.Pages(i);
        for (int m = 0; m < page->TextmarkCount(); ++m)
            if (!ProblemsOf(page->Textmarks(m)->Name).isEmpty())
                flagged.insert(page->Textmarks(m));
    }
    Workspace->SetFlagged(flagged);
    {
        // Signals are blocked, so colouring rows does not count as an edit that would start
        // another check.
        const QSignalBlocker block(vleInhalt);
        for (int r = 0; r < vleInhalt->rowCount(); ++r) {
            QTableWidgetItem* item = vleInhalt->item(r, 1);
            const QStringList problems = ProblemsOf(item->tableWidget()->item(r, 0)->data(Qt::UserRole).toString());
            // A light red background marks a row with problems; an empty QVariant restores the
            // default.
            item->setData(Qt::BackgroundRole, problems.isEmpty() ? QVariant() : QVariant(QColor(0xff, 0xd8, 0xd8)));
            // The tool tip lists all of the row's messages, one per line, and is empty when there
            // are none.
            item->setToolTip(problems.join(u'\n'));
        }
    }
    ShowStatus();
}

QStringList TfrmInhalt::ProblemsOf(const QString& field) const
{
    QStringList out;
    for (const TFieldProblem& p : m_problems)
        if (SameFieldName(p.Field, field))
            out << p.Message;
    return out;
}

QString TfrmInhalt::CurrentField() const
{
    // On the page the field is the selected mark's name; in the table it is the current row's key.
    // It is empty when there is none.
    if (!TableShown()) {
        const TTextmark* mark = Workspace->Textmark(Workspace->SelectedIndex());
        return mark ? mark->Name : QString();
    }
    const int row = vleInhalt->currentRow();
    return row >= 0 && row < vleInhalt->rowCount() ? vleInhalt->item(row, 0)->data(Qt::UserRole).toString() : QString();
}

void TfrmInhalt::ShowStatus()
{
    // The current field's own messages come first. Otherwise a count is shown of the entries in
    // m_problems, e.g. 3 entries give "3 Felder werden nicht gedruckt…".
    const QStringList current = ProblemsOf(CurrentField());
    if (!current.isEmpty())
        lblStatus->setText(current.join(u' '));
    else if (!m_problems.empty())
        lblStatus->setText(m_problems.size() == 1
                               ? QStringLiteral("Ein Feld wird nicht gedruckt, wie es soll (rot markiert).")
                               : QStringLiteral("%1 Felder werden nicht gedruckt, wie sie sollen (rot markiert).")
                                     .arg(m_problems.size()));
    else
        lblStatus->clear();
}

// --- keyboard ---------------------------------------------------------------------------------

bool TfrmInhalt::enterAsTab() const
{
    // Whether Return moves on like Tab is a setting of the data module; without the module it is
    // false.
    return dmMain && dmMain->EnterAsTab;
}

TfrmInhalt::TFocusPlace TfrmInhalt::focusPlace() const
{
    // The place decides how DialogKey moves the focus. The combo's line edit counts as the zoom
    // box, and anything in the scroll box counts as the page.
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return TFocusPlace::Other;
    if (focus == edtBez)
        return TFocusPlace::Name;
    if (focus == cobxZoom || focus == cobxZoom->lineEdit())
        return TFocusPlace::Zoom;
    if (focus == edtEditor)
        return TFocusPlace::Editor;
    if (focus == vleInhalt || vleInhalt->isAncestorOf(focus))
        return TFocusPlace::Table;
    if (focus == Workspace || ScrollBox->isAncestorOf(focus) || focus == ScrollBox)
        return TFocusPlace::Page;
    return TFocusPlace::Other;
}

void TfrmInhalt::enterView(bool forward)
{
    // Entering the table lands on the first value going forward and on the last going back.
    if (TableShown()) {
        if (vleInhalt->rowCount() > 0)
            vleInhalt->setCurrentCell(forward ? 0 : vleInhalt->rowCount() - 1, 1);
        vleInhalt->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return;
    }
    // The selection is cleared first so SelectNextInput starts afresh; if it finds no input, the
    // page itself takes the focus.
    Workspace->SelectTextmark(-1);
    if (!Workspace->SelectNextInput(forward))
        Workspace->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool TfrmInhalt::TableRowKey(QKeyEvent*, bool forward, bool backward, bool enter)
{
    // Tab and Shift+Tab move between rows. At the first or last row, or with no current row, false
    // lets DialogKey move the focus out of the table.
    const int row = vleInhalt->currentRow();
    if (backward) {
        if (row < 1)
            return false;
        vleInhalt->setCurrentCell(row - 1, 1);
        return true;
    }
    if (forward || (enter && enterAsTab())) {
        if (row < 0 || row >= vleInhalt->rowCount() - 1)
            return false;
        vleInhalt->setCurrentCell(row + 1, 1);
        return true;
    }
    return false;
}

bool TfrmInhalt::DialogKey(QKeyEvent* event)
{
    // The keypad flag is dropped, so Enter on the number pad counts like Return.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const bool enter = (key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier;
    bool forward = key == Qt::Key_Tab && mods == Qt::NoModifier;
    const bool backward = key == Qt::Key_Backtab || (key == Qt::Key_Tab && mods == Qt::ShiftModifier);
    // Only plain Return or Enter, plain Tab, Backtab and Shift+Tab are handled; any other key goes
    // on to the control.
    if (!enter && !forward && !backward)
        return false;
    const TFocusPlace place = focusPlace();
    if (place == TFocusPlace::Table && TableRowKey(event, forward, backward, enter))
        return true;
    if (enter) {
        // Return moves on from the name field and the editor only with EnterAsTab, and from the
        // zoom box only while its list is closed. From the table it always moves on once
        // TableRowKey has not moved to a next row.
        forward = ((place == TFocusPlace::Name || place == TFocusPlace::Editor) && enterAsTab())
            || (place == TFocusPlace::Zoom && !cobxZoom->view()->isVisible()) || place == TFocusPlace::Table;
        if (!forward)
            return false;
    }
    // The window's order is name, zoom, the view, then name again. Inside the page, the editor
    // walks the inputs first and then the form pages.
    const int tab = TabSet->currentIndex();
    switch (place) {
    case TFocusPlace::Editor:
        if (Workspace->SelectNextInput(forward))
            return true;
        if (forward && tab < TabSet->count() - 1) {
            TabSet->setCurrentIndex(tab + 1);
            return true;
        }
        // Going back stops at tab 1, so the editor never leads into the table tab.
        if (!forward && tab > 1) {
            TabSet->setCurrentIndex(tab - 1);
            return true;
        }
        // Off the page: on in the window's order.
        if (forward)
            edtBez->setFocus(Qt::TabFocusReason);
        else
            cobxZoom->setFocus(Qt::BacktabFocusReason);
        return true;
    case TFocusPlace::Name:
        if (forward)
            cobxZoom->setFocus(Qt::TabFocusReason);
        else
            enterView(false);
        return true;
    case TFocusPlace::Zoom:
        if (forward)
            enterView(true);
        else
            edtBez->setFocus(Qt::BacktabFocusReason);
        return true;
    case TFocusPlace::Table:
    case TFocusPlace::Page:
        if (forward)
            edtBez->setFocus(Qt::TabFocusReason);
        else
            cobxZoom->setFocus(Qt::BacktabFocusReason);
        return true;
    case TFocusPlace::Other:
        break;
    }
    return false;
}

bool TfrmInhalt::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // A new zoom: the editor lies over its field again, in the new size.
    if (watched == Workspace && type == QEvent::Resize && m_activeEditor)
        placeEditor();
    if (watched == edtEditor && type == QEvent::FocusOut) {
        // Leaving for another window or a pop-up keeps the editor open.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            leaveEditor();
    }
    // The page got the focus while the editor stayed open: a click on the
    // page of a window that was not active moves the focus only once the
    // window is, and the editor, which lost the focus with the window, never
    // sees it go. The click has closed the editor all the same.
    if (watched == Workspace && type == QEvent::FocusIn)
        leaveEditor();
    // The window sees the keys of its controls first.
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched == QApplication::focusWidget()
        && static_cast<QWidget*>(watched)->window() == this) {
        // Only the delivery to the focus widget counts, so a key passed on to parents is handled
        // once, and only in this window.
        auto* key = static_cast<QKeyEvent*>(event);
        bool handled = false;
        // Only presses are handled, through HandleExceptions; after an error, handled stays false
        // and the key passes on.
        nvx::HandleExceptions([&] { handled = type == QEvent::KeyPress && (TabKey(key) || DialogKey(key)); });
        if (handled)
            return true;
    }
    return TfrmDetail::eventFilter(watched, event);
}

// --- preview, print, save, close -------------------------------------------------------------

void TfrmInhalt::buildReport()
{
    // The editor's text goes into the table first, so the report prints what is on screen.
    CommitEditor();
    // A copy without a name yet goes by its form's name (print job, preview, PDF file).
    const QString name = edtBez->text().isEmpty() ? m_formularRecord.Bezeichnung() : edtBez->text();
    // BuildReport leaves a callback over the form in the report, so m_formular must stay as it is
    // until frxReport has been prepared.
    BuildReport(frxReport, m_formular, name, FieldValuesOf(Rows()));
}

bool TfrmInhalt::prepareReport(const QString& action)
{
    buildReport();
    // A failed prepare is reported by HandleExceptions and stops the output.
    if (!nvx::HandleExceptions([&] { frxReport.Prepare(); }))
        return false;
    return AcceptPrintProblems(m_formular, frxReport, action);
}

void TfrmInhalt::actPreviewExecute()
{
    // The parent is this window when it is shown, else its owner, as for PreviewInhalt, which
    // never shows it.
    if (prepareReport(QStringLiteral("anzeigen")))
        ShowReport(frxReport, isVisible() ? this : parentWidget());
}

void TfrmInhalt::actPrintExecute()
{
    if (prepareReport(QStringLiteral("drucken")))
        PrintReport(frxReport, isVisible() ? this : parentWidget());
}

// The fields of the form, whatever their values.
void TfrmInhalt::actFieldProofExecute()
{
    // No report is built and nothing is asked: the proof pages go straight to printing under the
    // command's name.
    PrintPreparedPages(FieldProofPages(m_formular), QStringLiteral("Probedruck der Felder"),
                       isVisible() ? this : parentWidget());
}

// The values as they stand in the window, as in the preview or as on paper.
void TfrmInhalt::actSaveAsPdfExecute()
{
    if (prepareReport(QStringLiteral("als PDF speichern")))
        SaveReportAsPdf(frxReport, isVisible() ? this : parentWidget());
}

void TfrmInhalt::CollectInhalt()
{
    CommitEditor();
    m_record.SetBezeichnung(edtBez->text());
    m_record.SetDaten(WriteInhalt(Rows()));
    // Changed and changed back after the recovery file took the change:
    // nothing to store.
    if (!m_record.IsNew() && m_record.Bezeichnung() == m_stored.first && m_record.Daten() == m_stored.second)
        m_record.Modified = false;
}

bool TfrmInhalt::CheckBezeichnung()
{
    return CheckNameNotEmpty(m_record.Bezeichnung(), edtBez);
}

bool TfrmInhalt::SaveInhalt()
{
    // A copy is not saved without a name.
    if (!CheckBezeichnung())
        return false;
    m_record.Save();
    // The saved state becomes the new baseline for CollectInhalt, and the recovery file is no
    // longer needed.
    m_stored = {m_record.Bezeichnung(), m_record.Daten()};
    RemoveRecoveryFile();
    setWindowTitle(QStringLiteral(" Formular \"%1\" - Inhalt bearbeiten").arg(m_formularRecord.Bezeichnung()));
    nvx::PostRefreshNotification();
    return true;
}

bool TfrmInhalt::actSaveExecute()
{
    CollectInhalt();
    // Having nothing to store counts as success, so Save and Close still closes.
    if (m_record.Modified)
        return SaveInhalt();
    return true;
}

void TfrmInhalt::actSaveAndCloseExecute()
{
    if (actSaveExecute())
        close();
}

bool TfrmInhalt::FormCloseQuery()
{
    CollectInhalt();
    // Collecting first lets an undone change pass without a question; AskStoreChanges gets the
    // save as a callback and its result decides the close.
    return AskStoreChanges(m_record, [this] { SaveInhalt(); });
}
