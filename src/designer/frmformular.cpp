/*
 * Implements the form designer window: commands in a tool bar and menus, name and zoom fields,
 * defaults for new marks, a page tab bar, a settings grid and field list for the selected mark,
 * and the page surface Workspace in a scroll box. The form's pages live in m_formular and its
 * database row in m_record; Workspace shows one page at a time, WorkspaceSelect mirrors its
 * selection into list and grid, and grid edits flow back into the selected mark. Each change ends
 * in RecordChange, which takes a snapshot of the whole form and pushes a TDesignerStep onto
 * m_undo; RestoreState plays a snapshot back with m_restoring set so that no new step is taken.
 * Saving goes through TransferToRecord, which compares with m_stored to tell real changes from
 * undone ones. Boxes found by m_finder are offered as proposals until taken or dropped.
 */
#include "designer/frmformular.h"
#include "data/dmmain.h"
#include "designer/frmeditformel.h"
#include "designer/pdfpages.h"
#include "designer/frmseite.h"
#include "designer/surface/valuelisteditor.h"
#include "designer/surface/zoombox.h"
#include "fillin/fieldproof.h"
#include "model/fontconversion.h"
#include "report/preview/frxprint.h"
#include "support/widgets/application.h"
#include "support/dialogservice.h"
#include "support/widgets/editex.h"
#include "support/glyphs.h"
#include "support/messages.h"
#include "support/notifications.h"
#include <QFileInfo>
#include <QFontInfo>
#include <QAction>
#include <QApplication>
#include <algorithm>
#include <utility>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace blw;

namespace {

// Indexed by TAlignment's integer value, so the order must follow that enum; alignmentOf maps back
// by the same index.
const char* const kAlignmentNames[] = {"Links", "Rechts", "Mittig"}; // by TAlignment

QString alignmentName(TAlignment a)
{
    return QString::fromUtf8(kAlignmentNames[int(a)]);
}

std::optional<TAlignment> alignmentOf(const QString& text)
{
    // Only the three names match; any other text, an empty cell among them, gives nothing and the
    // mark keeps its alignment.
    for (int i = 0; i < 3; ++i)
        if (text == QString::fromUtf8(kAlignmentNames[i]))
            return TAlignment(i);
    return std::nullopt;
}

// A whole number as the grid reads it; nothing for any other text.
std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    // Trimmed and read in base 10: " 12 " gives 12, while "12a" or "1.5" give nothing.
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// The rows of whole numbers: their range, the value a text that is no
// number stands for, and the mark's field.
struct TNumberRow {
    const char* key;
    int min, max, fallback;
    // The TTextmark member the row writes, so one loop can set all four numbers.
    int TTextmark::*field;
};
// CharCount falls back to 1 and the others to 0, the same values the grid shows when no mark is
// selected.
const TNumberRow kNumberRows[] = {
    {"Top", TTextmark::kMinPosition, TTextmark::kMaxPosition, 0, &TTextmark::Top},
    {"Left", TTextmark::kMinPosition, TTextmark::kMaxPosition, 0, &TTextmark::Left},
    {"CharSpacing", 0, TTextmark::kMaxCharSpacing, 0, &TTextmark::CharSpacing},
    {"CharCount", TTextmark::kMinCharCount, TTextmark::kMaxCharCount, 1, &TTextmark::CharCount},
};

const TNumberRow* numberRow(const QString& key)
{
    for (const TNumberRow& row : kNumberRows)
        if (key == QLatin1String(row.key))
            return &row;
    return nullptr;
}

// One step of the designer's history: the form's content before and after.
class TDesignerStep : public QUndoCommand {
public:
    // page and mark are the tab and the selected mark at the time of the change, so undo and redo
    // show that place again.
    TDesignerStep(TfrmFormular* window, TFormularState before, TFormularState after, int page, int mark, int mergeKey)
        : m_window(window), m_before(std::move(before)), m_after(std::move(after)), m_page(page), m_mark(mark),
          m_mergeKey(mergeKey)
    { }
    void undo() override { m_window->RestoreState(m_before, m_page, m_mark); }
    void redo() override
    {
        // The change is made already when the step is taken.
        if (m_done)
            m_window->RestoreState(m_after, m_page, m_mark);
        // QUndoStack::push calls redo at once; that first call only marks the step done, and later
        // calls restore m_after.
        m_done = true;
    }
    // Every step with a merge key has id 1 and can merge; -1 makes QUndoStack never merge the
    // step.
    int id() const override { return m_mergeKey ? 1 : -1; }
    // QUndoStack offers only a newer command of the same id, always a step here. With the same
    // key, page and mark the older step keeps its before and takes the newer after, so typing
    // "123" into Top is undone at once.
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* next = static_cast<const TDesignerStep*>(other);
        if (next->m_mergeKey != m_mergeKey || next->m_page != m_page || next->m_mark != m_mark)
            return false;
        m_after = next->m_after;
        return true;
    }

private:
    TfrmFormular* m_window;
    TFormularState m_before, m_after;
    int m_page, m_mark, m_mergeKey;
    bool m_done = false;
};

// A glyph that does not load gives an empty icon, and the action shows no picture.
QIcon commandIcon(const char* glyph)
{
    QImage img;
    if (!nvx::LoadGlyph(img, QString::fromLatin1(glyph), 16))
        return QIcon();
    return nvx::GlyphIcon(img, nvx::GlyphCount(img));
}

// A header over a part of the left panel, in the inactive caption colours.
QLabel* panelHeader(const QString& text)
{
    auto* label = new QLabel(text);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setAutoFillBackground(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, ToQColor(clInactiveCaption));
    pal.setColor(QPalette::WindowText, ToQColor(clInactiveCaptionText));
    label->setPalette(pal);
    // Four pixels more than the font's height leave a margin around the bold text.
    label->setMinimumHeight(label->fontMetrics().height() + 4);
    return label;
}

} // namespace

TfrmFormular::TfrmFormular(QWidget* owner) : TfrmDetail(owner)
{
    setObjectName(QStringLiteral("frmFormular"));
    setWindowTitle(QStringLiteral(" Neues Formular"));
    // The actions must exist before the controls and menus that show them, and the grid's rows
    // before WorkspaceSelect fills them with the no-mark values.
    createActions();
    createControls();
    createMenus();
    setupSettingsGrid();
    edtFont->setText(FontCaption(Workspace->Font()));
    // The application-wide filter sees key presses of every widget; eventFilter acts only on those
    // in this window.
    qApp->installEventFilter(this);
    WorkspaceSelect(Workspace);
}

TfrmFormular::~TfrmFormular()
{
    qApp->removeEventFilter(this);
    // The surface must not outlive the pages it shows.
    Workspace->OnSelect = nullptr;
    Workspace->SetPage(nullptr);
}

// --- building -------------------------------------------------------------------

void TfrmFormular::createActions()
{
    // Each command runs its member function through nvx::HandleExceptions; without a hint the
    // tooltip is the caption without its & markers, and the status tip stays empty.
    auto make = [this](const QString& caption, const QString& hint, const char* glyph, auto slot) {
        auto* a = new QAction(caption, this);
        a->setIconText(caption); // the tool bar keeps the underlined letter
        a->setToolTip(hint.isEmpty() ? nvx::StripAccelerators(caption) : hint);
        a->setStatusTip(hint);
        if (glyph)
            a->setIcon(commandIcon(glyph));
        connect(a, &QAction::triggered, this, [this, slot] { nvx::HandleExceptions([&] { (this->*slot)(); }); });
        return a;
    };
    actNewPage = make("&Neue Seite", "Neue Seite einfügen", "BTNANLEGEN", &TfrmFormular::actNewPageExecute);
    actPdfPages = make("Seiten aus &PDF...", "Seiten aus einer PDF-Datei anfügen", "BTNIMPORTIEREN",
                       &TfrmFormular::actPdfPagesExecute);
    actDeletePage = make("Seite &löschen", "Seite löschen", "BTNLOESCHEN", &TfrmFormular::actDeletePageExecute);
    actEditPage = make("Se&iteneinstellungen...", "Seite bearbeiten", "BTNBEARBEITEN",
                       &TfrmFormular::actEditPageExecute);
    actDetectFields = make("Felder &erkennen", "Die Kästchen auf dem Bild der Seite als Felder vorschlagen", nullptr,
                           &TfrmFormular::actDetectFieldsExecute);
    actStraighten = make("Bild &geraderichten", "Ein schief gescanntes Bild der Seite geraderichten", nullptr,
                         &TfrmFormular::actStraightenExecute);
    actNewControl = make("Neues Fel&d", "Neues Feld einfügen", "BTNEINFUEGEN", &TfrmFormular::actNewControlExecute);
    actDeleteControl = make("Feld lös&chen", "Feld löschen", "BTNLOESCHEN", &TfrmFormular::actDeleteControlExecute);
    actControlUp = make("&Vor", "Feld in der Reihenfolge nach vorn setzen", "BTNUP",
                        &TfrmFormular::actControlUpExecute);
    actControlDown = make("&Zurück", "Feld in der Reihenfolge nach hinten setzen", "BTNDOWN",
                          &TfrmFormular::actControlDownExecute);
    actSave = make("&Speichern", QString(), "BTNSPEICHERN", &TfrmFormular::actSaveExecute);
    actSaveAndClose = make("Speichern und Sc&hließen", QString(), "BTNSPEICHERN",
                           &TfrmFormular::actSaveAndCloseExecute);
    SetUpSaveAction(actSave);
    actUndo = make("&Rückgängig", "Die letzte Änderung zurücknehmen", "BTNVORHERIGER", &TfrmFormular::undoExecute);
    actRedo = make("&Wiederholen", "Die zurückgenommene Änderung wiederholen", "BTNNAECHSTER",
                   &TfrmFormular::redoExecute);
    actFieldProof = make("Probedruck der &Felder...",
                         "Die Rahmen und Namen der Felder auf leeres Papier drucken, zum Vergleich mit dem Formular",
                         "BTNDRUCKEN", &TfrmFormular::actFieldProofExecute);
    actUndo->setIconText(QStringLiteral("Rückgängig"));
    actRedo->setIconText(QStringLiteral("Wiederholen"));
    actUndo->setShortcuts(QKeySequence::Undo);
    // The platform's redo keys plus Ctrl+Y and Ctrl+Shift+Z, each added only when missing, so no
    // sequence appears twice.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    for (const QKeySequence& k : {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)})
        if (!redoKeys.contains(k))
            redoKeys << k;
    actRedo->setShortcuts(redoKeys);
    // Added to the window itself so their shortcuts act in the whole window.
    addAction(actUndo);
    addAction(actRedo);
    // At most 200 steps are kept; QUndoStack drops the oldest beyond that.
    m_undo.setUndoLimit(200);
    connect(&m_undo, &QUndoStack::canUndoChanged, actUndo, &QAction::setEnabled);
    connect(&m_undo, &QUndoStack::canRedoChanged, actRedo, &QAction::setEnabled);
    // Both start disabled, since the stack's signals fire only on a change.
    actUndo->setEnabled(false);
    actRedo->setEnabled(false);
}

void TfrmFormular::createControls()
{
    tbDesigner = new QToolBar;
    tbDesigner->setObjectName(QStringLiteral("tbDesigner"));
    // Text under the pictures: every command fits beside the others at 1024 pixels.
    tbDesigner->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tbDesigner->setIconSize(QSize(20, 20));
    for (QAction* a :
         {actNewPage, actPdfPages, actDeletePage, (QAction*)nullptr, actEditPage, (QAction*)nullptr, actNewControl,
          actDeleteControl, actControlUp, actControlDown, (QAction*)nullptr, actSaveAndClose}) {
        // A null entry stands for a separator.
        if (a)
            tbDesigner->addAction(a);
        else
            tbDesigner->addSeparator();
    }

    // Form name and zoom.
    grbxFormular = new QGroupBox(QStringLiteral(" Formular "));
    dbedtBez = new QLineEdit;
    // The name field takes no more characters than a form's name may have.
    dbedtBez->setMaxLength(TBLWBasis::NameLength(TBLWKind::Formular));
    dbedtBez->setObjectName(QStringLiteral("dbedtBez"));
    cobxZoom = new QComboBox;
    cobxZoom->setObjectName(QStringLiteral("cobxZoom"));
    auto* lblBez = new QLabel(QStringLiteral("&Bezeichnung"));
    lblBez->setBuddy(dbedtBez);
    auto* lblZoom = new QLabel(QStringLiteral("Zo&om"));
    lblZoom->setBuddy(cobxZoom);
    auto* formLayout = new QGridLayout(grbxFormular);
    formLayout->addWidget(lblBez, 0, 0);
    formLayout->addWidget(dbedtBez, 0, 1);
    formLayout->addWidget(lblZoom, 1, 0);
    formLayout->addWidget(cobxZoom, 1, 1, Qt::AlignLeft);
    formLayout->setColumnStretch(1, 1);
    dbedtBez->setMinimumWidth(250);

    // Alignment and font of new marks.
    grbxNewControl = new QGroupBox(QStringLiteral(" Neues Feld "));
    cobxAlignment = new QComboBox;
    cobxAlignment->setObjectName(QStringLiteral("cobxAlignment"));
    // This order (Links, Mittig, Rechts) differs from kAlignmentNames; cobxAlignmentChange maps it
    // with a table of its own.
    cobxAlignment->addItems({"Links", "Mittig", "Rechts"});
    edtFont = new nvx::TEditEx;
    edtFont->setObjectName(QStringLiteral("edtFont"));
    edtFont->setReadOnly(true);
    QPalette pal = edtFont->palette();
    // The read-only font field is painted in the button colour; the font changes only through its
    // button.
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    edtFont->setPalette(pal);
    edtFont->EditButton()->setToolTip(QStringLiteral("Schriftart wählen"));
    auto* lblAlign = new QLabel(QStringLiteral("A&usrichtung"));
    lblAlign->setBuddy(cobxAlignment);
    auto* lblFont = new QLabel(QStringLiteral("Schrif&tart"));
    lblFont->setBuddy(edtFont);
    auto* newLayout = new QGridLayout(grbxNewControl);
    newLayout->addWidget(lblAlign, 0, 0);
    newLayout->addWidget(cobxAlignment, 0, 1);
    newLayout->addWidget(lblFont, 1, 0);
    newLayout->addLayout(edtFont->WithButton(), 1, 1);
    edtFont->setMinimumWidth(150);

    auto* pnlTop = new QHBoxLayout;
    pnlTop->addWidget(grbxFormular, 1);
    pnlTop->addWidget(grbxNewControl);

    TabSet = new QTabBar;
    TabSet->setObjectName(QStringLiteral("TabSet"));
    TabSet->setShape(QTabBar::RoundedNorth);
    TabSet->setExpanding(false);
    TabSet->setDrawBase(true);

    // Left: settings grid over the field list.
    vleSettings = new TValueListEditor;
    vleSettings->setObjectName(QStringLiteral("vleSettings"));
    QPalette gridPal = vleSettings->palette();
    gridPal.setColor(QPalette::Base, gridPal.color(QPalette::Button));
    vleSettings->setPalette(gridPal);
    lbxControls = new QListWidget;
    lbxControls->setObjectName(QStringLiteral("lbxControls"));
    lbxControls->setUniformItemSizes(true);
    lbxControls->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* settingsPart = new QWidget;
    auto* settingsLayout = new QVBoxLayout(settingsPart);
    settingsLayout->setContentsMargins(0, 0, 0, 0);
    settingsLayout->setSpacing(0);
    settingsLayout->addWidget(panelHeader(QStringLiteral("  Einstellungen")));
    settingsLayout->addWidget(vleSettings, 1);
    auto* fieldsPart = new QWidget;
    auto* fieldsLayout = new QVBoxLayout(fieldsPart);
    fieldsLayout->setContentsMargins(0, 0, 0, 0);
    fieldsLayout->setSpacing(0);
    fieldsLayout->addWidget(panelHeader(QStringLiteral("  Felder")));
    fieldsLayout->addWidget(lbxControls, 1);
    splLeft = new QSplitter(Qt::Vertical);
    splLeft->addWidget(settingsPart);
    splLeft->addWidget(fieldsPart);
    splLeft->setChildrenCollapsible(false);
    splLeft->setSizes({225, 200});

    // The page.
    ScrollBox = new TFormularScrollBox;
    // The surface lives inside the scroll box's content widget.
    Workspace = new TFormularWorkspace(ScrollBox->Content());
    Workspace->setVisible(true);
    Workspace->setEnabled(true);
    Workspace->SetColor(Qt::white);
    Workspace->SetDesignMode(true);
    // Pixels per inch from the window's logical DPI; the raster is the data module's setting, or 8
    // without a data module.
    Workspace->SetPixelsPerInch(logicalDpiY());
    Workspace->SetRaster(dmMain ? dmMain->DesignerRaster : 8);
    Workspace->OnSelect = [this](TFormularWorkspace* sender) { WorkspaceSelect(sender); };
    Workspace->OnTakeProposal = [this](int index) { nvx::HandleExceptions([&] { TakeProposal(index); }); };
    // When a new mark is put down, placeInPrintedBox may move it into the printed box under its
    // point in millimetres.
    Workspace->OnPlaceNewMark = [this](TTextmark& mark, const QPoint& mm) { placeInPrintedBox(mark, mm); };
    Zoom = new TZoomBox(cobxZoom, Workspace, ScrollBox);

    auto* splMain = new QSplitter(Qt::Horizontal);
    splMain->addWidget(splLeft);
    splMain->addWidget(ScrollBox);
    splMain->setStretchFactor(1, 1);
    splMain->setChildrenCollapsible(false);
    splMain->setSizes({185, 580});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(tbDesigner);
    layout->addLayout(pnlTop);
    layout->addWidget(TabSet);
    pnlProposals = new QWidget;
    lblProposals = new QLabel;
    btnTakeAll = new QPushButton(QStringLiteral("Alle &übernehmen"));
    btnDropProposals = new QPushButton(QStringLiteral("&Verwerfen"));
    auto* proposalsLayout = new QHBoxLayout(pnlProposals);
    proposalsLayout->setContentsMargins(6, 2, 6, 2);
    proposalsLayout->addWidget(lblProposals, 1);
    proposalsLayout->addWidget(btnTakeAll);
    proposalsLayout->addWidget(btnDropProposals);
    // Hidden until showProposals gets at least one proposal.
    pnlProposals->setVisible(false);
    connect(btnTakeAll, &QPushButton::clicked, this, [this] { nvx::HandleExceptions([&] { TakeAllProposals(); }); });
    connect(btnDropProposals, &QPushButton::clicked, this, [this] { DropProposals(); });
    layout->addWidget(pnlProposals);
    layout->addWidget(splMain, 1);

    connect(cobxAlignment, &QComboBox::currentIndexChanged, this, [this] { cobxAlignmentChange(); });
    edtFont->OnButtonClick = [this](nvx::TEditEx*, int, int) { nvx::HandleExceptions([&] { edtFontButtonClick(); }); };
    connect(TabSet, &QTabBar::currentChanged, this, [this](int index) { ShowPage(index); });
    connect(lbxControls, &QListWidget::currentRowChanged, this, [this](int row) {
        // Only a row that differs from the surface's selection is passed on, so a row set to match
        // the selection calls nothing back.
        if (row >= 0 && row != Workspace->SelectedIndex())
            Workspace->SelectTextmark(row);
    });
}

void TfrmFormular::createMenus()
{
    // Every command of the tool bar, and the keyboard's, in a menu.
    mnuDesigner = new QMenuBar(this);
    mnuDesigner->setObjectName(QStringLiteral("mnuDesigner"));
    auto add = [this](const QString& title, std::initializer_list<QAction*> actions) {
        QMenu* menu = mnuDesigner->addMenu(title);
        for (QAction* a : actions) {
            if (a)
                menu->addAction(a);
            else
                menu->addSeparator();
        }
    };
    // Undo and redo only here: the tool bar is full at 1024 pixels.
    add(QStringLiteral("&Formular"), {actSave, actSaveAndClose, nullptr, actFieldProof, nullptr, actUndo, actRedo});
    add(QStringLiteral("&Seite"),
        {actNewPage, actPdfPages, actDeletePage, nullptr, actEditPage, nullptr, actDetectFields, actStraighten});
    add(QStringLiteral("F&eld"), {actNewControl, actDeleteControl, nullptr, actControlUp, actControlDown});
    add(QStringLiteral("&Ansicht"), {Zoom->actZoomIn, Zoom->actZoomOut, Zoom->actZoom100});
    // The menu bar goes above everything else in the window's layout.
    layout()->setMenuBar(mnuDesigner);
}

void TfrmFormular::setupSettingsGrid()
{
    using E = TValueListEditor;
    // The keys must match those WorkspaceSelect, vleSettingsStringsChange and kNumberRows use; the
    // lists are the pick-list items.
    vleSettings->SetRows({
        {"Alignment", " Ausrichtung", E::esPickList, true, {"Links", "Mittig", "Rechts"}},
        {"Name", "Name", E::esSimple, false, {}},
        {"Top", " Oben", E::esSimple, false, {}},
        {"Left", " Links", E::esSimple, false, {}},
        {"Font", " Schrift", E::esEllipsis, true, {}},
        {"CharSpacing", " Zeichenabstand", E::esSimple, false, {}},
        {"CharCount", " Zeichenanzahl", E::esSimple, false, {}},
        {"Format", " Format", E::esPickList, false, {"#,##0", "#,##0.00", "d/m/yy", "dd/mm/yyyy"}},
        {"Text", " Formel", E::esEllipsis, false, {}},
        {"FixedText", " Fester Text", E::esPickList, true, {"Nein", "Ja"}},
    });
    vleSettings->FitCaptions();
    vleSettings->OnStringsChange = [this] { vleSettingsStringsChange(); };
    vleSettings->OnValidate = [this](const QString& key, const QString& value) { vleSettingsValidate(key, value); };
    vleSettings->OnEditButtonClick = [this](const QString& key) { vleSettingsEditButtonClick(key); };
}

// --- class operations ---------------------------------------------------------------

int TfrmFormular::NewFormular(QWidget* owner, int gruppeId)
{
    TfrmFormular dlg(owner);
    dlg.m_record.SetGruppeID(gruppeId);
    // A new form starts with one page named "Seite 1", and ResetUndo takes it as the base, so no
    // step can undo the page away.
    const int page = dlg.m_formular.AddPage();
    dlg.m_formular.Pages(page)->Name = QStringLiteral("Seite 1");
    dlg.ResetUndo();
    return nvx::DialogService::execDialog(&dlg);
}

int TfrmFormular::NewFormularFromPdf(QWidget* owner, int gruppeId)
{
    TfrmFormular dlg(owner);
    dlg.m_record.SetGruppeID(gruppeId);
    QString fileName;
    // A negative result means no page was added, and the window is never executed.
    if (ChooseAndAddPdfForm(owner, dlg.m_formular, dmMain ? dmMain->DesignerImageCompression : 80,
                            dlg.Workspace->Font(), &fileName)
        < 0)
        return QDialog::Rejected;
    // The name starts as the file's base name up to its last dot, cut to the field's length:
    // "Antrag.v2.pdf" gives "Antrag.v2".
    dlg.dbedtBez->setText(QFileInfo(fileName).completeBaseName().left(dlg.dbedtBez->maxLength()));
    // The pages have their size from the file: no page settings to start with.
    dlg.m_newForm = false;
    dlg.ResetUndo();
    return nvx::DialogService::execDialog(&dlg);
}

int TfrmFormular::EditFormular(QWidget* owner, int formularId)
{
    TfrmFormular dlg(owner);
    dlg.LoadFormular(formularId);
    return nvx::DialogService::execDialog(&dlg);
}

bool TfrmFormular::DeleteFormular(int formularId, const QString& name, qint64 version)
{
    if (!nvx::AskYesNo(QStringLiteral("Soll das Formular \"%1\" gelöscht werden?").arg(name)))
        return false;
    TBLWBasis::DeleteByID(TBLWKind::Formular, formularId, version);
    return true;
}

int TfrmFormular::RestoreFormular(QWidget* owner, const nvx::TRecoveryData& data)
{
    TfrmFormular dlg(owner);
    dlg.LoadRecovered(data);
    return nvx::DialogService::execDialog(&dlg);
}

// --- record -----------------------------------------------------------------------

void TfrmFormular::LoadFormular(int id)
{
    m_record.Load(id);
    // The pages are read from the record's stored text, which TransferToRecord writes back with
    // SaveToText.
    m_formular.LoadFromStoredText(m_record.Daten());
    m_newForm = false;
    setWindowTitle(QStringLiteral(" Formular \"%1\" bearbeiten").arg(m_record.Bezeichnung()));
    dbedtBez->setText(m_record.Bezeichnung());
    m_record.Modified = false;
    // m_stored keeps name and data as loaded; TransferToRecord compares the record with it.
    m_stored = {m_record.Bezeichnung(), m_record.Daten()};
    ResetUndo();
}

void TfrmFormular::LoadRecovered(const nvx::TRecoveryData& data)
{
    const QString notice = LoadRestoredRecord(m_record, data, QStringLiteral("Das Formular"),
                                              [&] { LoadFormular(data.RecordID); });
    // A recovered form that was never saved gets back the group it was to be created in.
    if (m_record.IsNew())
        m_record.SetGruppeID(data.ParentID);
    // The surface lets go of its page before the pages are replaced.
    Workspace->SetPage(nullptr);
    if (data.Content.isEmpty())
        m_formular.ClearPages();
    else
        m_formular.LoadFromText(data.Content);
    // Empty recovered content still leaves one page, so the tab bar always has a tab.
    if (m_formular.PageCount() == 0)
        m_formular.Pages(m_formular.AddPage())->Name = QStringLiteral("Seite 1");
    m_newForm = false;
    dbedtBez->setText(data.Bezeichnung);
    // Before the first show, showEvent builds the tabs; after it they are rebuilt here.
    if (m_shown)
        rebuildTabs(0);
    AdoptRecoveryFile(data);
    ResetUndo();
    if (!notice.isEmpty())
        nvx::ShowInformation(notice);
}

bool TfrmFormular::UnsavedWork(nvx::TRecoveryData& data)
{
    TransferToRecord();
    // Without a real change there is nothing to recover and data stays unfilled.
    if (!m_record.Modified)
        return false;
    data.Kind = QString::fromLatin1(kRecoveryKind);
    DescribeRecord(m_record, data);
    data.ParentID = m_record.GruppeID();
    // A form without a name yet is titled "Neues Formular".
    data.Title = data.Bezeichnung.isEmpty() ? QStringLiteral("Neues Formular") : data.Bezeichnung;
    data.Content = m_record.Daten();
    return true;
}

void TfrmFormular::TransferToRecord()
{
    m_record.SetBezeichnung(dbedtBez->text());
    m_record.SetDaten(m_formular.SaveToText());
    // Changed and changed back (undone, or typed away again after the
    // recovery file took the change): nothing to store.
    if (!m_record.IsNew() && m_record.Bezeichnung() == m_stored.first && m_record.Daten() == m_stored.second)
        m_record.Modified = false;
}

bool TfrmFormular::CheckName()
{
    return CheckNameNotEmpty(m_record.Bezeichnung(), dbedtBez);
}

bool TfrmFormular::StoreRecord()
{
    // The record is stored only with a non-empty name; after saving, m_stored takes the saved
    // state, the recovery file is removed and a refresh notification is posted.
    if (!CheckName())
        return false;
    m_record.Save();
    m_stored = {m_record.Bezeichnung(), m_record.Daten()};
    RemoveRecoveryFile();
    setWindowTitle(QStringLiteral(" Formular \"%1\" bearbeiten").arg(m_record.Bezeichnung()));
    nvx::PostRefreshNotification();
    return true;
}

bool TfrmFormular::FormCloseQuery()
{
    // When the grid's open editor does not validate, the window stays open.
    if (!vleSettings->ValidateOpenEditor())
        return false;
    TransferToRecord();
    return AskStoreChanges(m_record, [this] { StoreRecord(); });
}

// --- pages ----------------------------------------------------------------------

TFormularPage* TfrmFormular::CurrentPage() const
{
    const int i = TabSet->currentIndex();
    // Null when no tab is current (-1) or the index lies outside the pages.
    return i >= 0 && i < m_formular.PageCount() ? m_formular.Pages(i) : nullptr;
}

void TfrmFormular::ShowPage(int index)
{
    if (index < 0 || index >= m_formular.PageCount())
        return;
    if (TabSet->currentIndex() != index) {
        TabSet->setCurrentIndex(index); // comes back here through the tab change
        return;
    }
    // Only the call that arrives with the current tab does the work, so a click and a call from
    // code take the same path.
    m_pictures.Show(m_formular, index);
    Workspace->SetPage(m_formular.Pages(index));
    // Proposals belong to one page and are dropped on every page change.
    showProposals({});
    UpdateActions();
}

void TfrmFormular::rebuildTabs(int current)
{
    QStringList captions;
    m_formular.GetPageCaptions(captions);
    {
        // Without the blocker each removeTab and addTab would call ShowPage with passing indices.
        const QSignalBlocker block(TabSet);
        while (TabSet->count() > 0)
            TabSet->removeTab(TabSet->count() - 1);
        for (const QString& c : captions)
            TabSet->addTab(c);
        // The index stays on an existing tab: 5 with 3 pages gives 2.
        TabSet->setCurrentIndex(std::clamp(current, 0, int(captions.size()) - 1));
    }
    // Called directly because the blocked tab bar sent no change.
    ShowPage(TabSet->currentIndex());
}

void TfrmFormular::showEvent(QShowEvent* event)
{
    TfrmDetail::showEvent(event);
    // Only the first show builds the tabs and may open the page settings.
    if (m_shown)
        return;
    m_shown = true;
    rebuildTabs(0);
    if (m_newForm) {
        // The page settings of the first page follow the window's appearance.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_newForm)
                    return;
                m_newForm = false;
                actEditPage->trigger();
            },
            Qt::QueuedConnection);
    }
}

void TfrmFormular::actNewPageExecute()
{
    const int index = m_formular.AddPage();
    // Named by the new count: adding to 2 pages names the new one "Seite 3".
    m_formular.Pages(index)->Name = QStringLiteral("Seite %1").arg(m_formular.PageCount());
    rebuildTabs(index);
}

void TfrmFormular::actPdfPagesExecute()
{
    // The index of the first added page, negative when none was added.
    const int first = ChooseAndAddPdfPages(this, m_formular, dmMain ? dmMain->DesignerImageCompression : 80,
                                           Workspace->Font());
    if (first >= 0) {
        rebuildTabs(first);
        RecordChange();
    }
}

void TfrmFormular::actDetectFieldsExecute()
{
    TFormularPage* page = CurrentPage();
    if (!page || page->Picture.IsEmpty()) {
        nvx::ShowInformation(QStringLiteral("Die Seite hat kein Bild, auf dem Felder erkannt werden könnten."));
        return;
    }
    // Boxes are found on a straight picture only.
    if (auto straight = TFieldFinder::AskStraightened(page->Picture, dmMain ? dmMain->DesignerImageCompression : 80,
                                                      false)) {
        // The straightened picture has new bytes, so BoxesOf below searches again.
        page->Picture = *straight;
        Workspace->update();
        RecordChange();
    }
    // Only boxes in which no mark starts are proposed.
    std::vector<TFoundBox> proposals = m_finder.FreeBoxesOf(*page);
    if (proposals.empty()) {
        nvx::ShowInformation(QStringLiteral("Auf dem Bild der Seite wurden keine freien Kästchen gefunden."));
        return;
    }
    showProposals(std::move(proposals));
}

void TfrmFormular::actStraightenExecute()
{
    TFormularPage* page = CurrentPage();
    if (!page || page->Picture.IsEmpty())
        return;
    if (auto straight = TFieldFinder::AskStraightened(page->Picture, dmMain ? dmMain->DesignerImageCompression : 80,
                                                      true)) {
        page->Picture = *straight;
        // The old proposals were found on the askew picture and no longer fit.
        showProposals({});
        Workspace->update();
        RecordChange();
    }
}

void TfrmFormular::showProposals(std::vector<TFoundBox> proposals)
{
    // The surface gets only the rectangles, in the same order, so the index it reports to
    // TakeProposal points into m_proposals.
    m_proposals = std::move(proposals);
    std::vector<QRectF> rects;
    for (const TFoundBox& b : m_proposals)
        rects.push_back(b.Rect);
    Workspace->SetProposals(std::move(rects));
    lblProposals->setText(
        QStringLiteral("%1 vorgeschlagene Felder (gestrichelt): ein Klick auf einen Vorschlag übernimmt ihn.")
            .arg(m_proposals.size()));
    pnlProposals->setVisible(!m_proposals.empty());
}

void TfrmFormular::TakeProposal(int index)
{
    TFormularPage* page = CurrentPage();
    // An index outside the proposals, or no page, does nothing.
    if (!page || index < 0 || index >= int(m_proposals.size()))
        return;
    TTextmark* mark = page->Textmarks(page->AddTextmark());
    mark->AssignNewName();
    mark->Font = Workspace->Font();
    PlaceInFoundBox(*mark, m_proposals[size_t(index)]);
    // The others go back through showProposals: taking index 1 of A, B, C leaves A, C, and the
    // surface's indices shift with them.
    std::vector<TFoundBox> rest = std::move(m_proposals);
    rest.erase(rest.begin() + index);
    showProposals(std::move(rest));
    // Selecting the new mark lists it and takes the step into the history.
    Workspace->SelectTextmark(page->TextmarkCount() - 1);
}

void TfrmFormular::TakeAllProposals()
{
    TFormularPage* page = CurrentPage();
    if (!page)
        return;
    for (const TFoundBox& box : m_proposals) {
        TTextmark* mark = page->Textmarks(page->AddTextmark());
        mark->AssignNewName();
        mark->Font = Workspace->Font();
        PlaceInFoundBox(*mark, box);
    }
    showProposals({});
    // One step for all of them.
    Workspace->SelectTextmark(page->TextmarkCount() - 1);
}

void TfrmFormular::DropProposals()
{
    showProposals({});
}

void TfrmFormular::placeInPrintedBox(TTextmark& mark, const QPoint& mm)
{
    const TFormularPage* page = mark.Page();
    // Without a picture there are no boxes, and the mark stays where it was put.
    if (!page || page->Picture.IsEmpty())
        return;
    if (const TFoundBox* box = BoxAt(m_finder.BoxesOf(*page), QPointF(mm)))
        PlaceInFoundBox(mark, *box);
}

void TfrmFormular::actDeletePageExecute()
{
    // The last page is never deleted; UpdateActions disables the command then as well.
    if (m_formular.PageCount() <= 1)
        return;
    const int index = TabSet->currentIndex();
    if (!nvx::AskYesNo(QStringLiteral("Soll die Seite \"%1\" mit allen ihren Feldern gelöscht werden?")
                           .arg(m_formular.Pages(index)->Name)))
        return;
    // The surface lets go before DeletePage removes the page it shows.
    Workspace->SetPage(nullptr);
    m_formular.DeletePage(index);
    // The next page takes the place, or the new last one: deleting index 2 of 3 shows index 1.
    rebuildTabs(std::min(index, m_formular.PageCount() - 1));
}

void TfrmFormular::actEditPageExecute()
{
    TFormularPage* page = CurrentPage();
    if (!page)
        return;
    // Only a confirmed dialog resizes the surface and takes a step.
    if (ExecutePageSettings(page)) {
        Workspace->ResizeToPage();
        Workspace->update();
        RecordChange();
    }
}

bool TfrmFormular::ExecutePageSettings(TFormularPage* page)
{
    return TfrmSeite::EditPage(*page, dmMain ? dmMain->DesignerImageCompression : 80, this);
}

// --- undo -----------------------------------------------------------------------

void TfrmFormular::RecordChange(int mergeKey)
{
    // While RestoreState runs, changes come from the history itself and must not become new steps.
    if (m_restoring)
        return;
    TFormularState now = TFormularState::Of(m_formular);
    // Compared with the last snapshot, so a call without a real change, such as a mere selection,
    // adds nothing.
    if (now == m_state)
        return;
    // m_state becomes the new snapshot and the old one is the step's before.
    TFormularState before = std::exchange(m_state, now);
    m_undo.push(new TDesignerStep(this, std::move(before), std::move(now), TabSet->currentIndex(),
                                  Workspace->SelectedIndex(), mergeKey));
}

void TfrmFormular::RestoreState(const TFormularState& state, int page, int mark)
{
    m_restoring = true;
    Workspace->SetPage(nullptr);
    state.ApplyTo(m_formular);
    // m_state is set before the tabs are rebuilt, so the snapshot matches the restored form.
    m_state = state;
    rebuildTabs(page);
    // The mark selected when the step was taken is selected again.
    Workspace->SelectTextmark(mark);
    m_restoring = false;
}

void TfrmFormular::ResetUndo()
{
    m_undo.clear();
    // The form as it stands becomes the base that RecordChange compares with.
    m_state = TFormularState::Of(m_formular);
}

void TfrmFormular::undoExecute()
{
    // Nothing is undone while the grid's open editor does not validate.
    if (vleSettings->ValidateOpenEditor())
        m_undo.undo();
}

void TfrmFormular::redoExecute()
{
    if (vleSettings->ValidateOpenEditor())
        m_undo.redo();
}

// --- marks ----------------------------------------------------------------------

void TfrmFormular::actNewControlExecute()
{
    Workspace->BeginInsert(true);
    // Return on the page puts the new field down where no mouse is used.
    Workspace->setFocus();
}

void TfrmFormular::actDeleteControlExecute()
{
    Workspace->DeleteSelected();
}

void TfrmFormular::actControlUpExecute()
{
    // The first mark cannot move forward; UpdateActions disables the command likewise.
    if (Workspace->SelectedIndex() > 0)
        Workspace->MoveSelected(false);
}

void TfrmFormular::actControlDownExecute()
{
    const int i = Workspace->SelectedIndex();
    if (i >= 0 && i < Workspace->TextmarkCount() - 1)
        Workspace->MoveSelected(true);
}

// False when the open editor or the name check stops it; true when saved or when nothing changed.
bool TfrmFormular::actSaveExecute()
{
    if (!vleSettings->ValidateOpenEditor())
        return false;
    TransferToRecord();
    if (m_record.Modified)
        return StoreRecord();
    return true;
}

void TfrmFormular::actSaveAndCloseExecute()
{
    // The window closes only after a successful save.
    if (actSaveExecute())
        close();
}

void TfrmFormular::UpdateActions()
{
    const int selected = Workspace->SelectedIndex();
    const int count = Workspace->TextmarkCount();
    actDeletePage->setEnabled(m_formular.PageCount() > 1);
    actDeleteControl->setEnabled(selected >= 0);
    actControlUp->setEnabled(selected > 0);
    actControlDown->setEnabled(selected >= 0 && selected < count - 1);
}

QStringList TfrmFormular::PageFieldNames() const
{
    QStringList names;
    for (int i = 0; i < Workspace->TextmarkCount(); ++i)
        names << Workspace->Textmark(i)->Name;
    return names;
}

QString TfrmFormular::FontCaption(const TFontDesc& font)
{
    // Name and size at kFontBasePpi: a font named Arial of size 10 gives "Arial(10)".
    QString caption = QStringLiteral("%1(%2)").arg(font.Name).arg(font.Size(kFontBasePpi));
    // A face this computer does not have is drawn with another one (Arial
    // with Liberation Sans, of the same widths): the field says which.
    const QString drawn = QFontInfo(ToQFont(font, kFontBasePpi)).family();
    // Nothing is added when the name is empty or the drawn family matches it ignoring case.
    if (!font.Name.isEmpty() && !drawn.isEmpty() && drawn.compare(font.Name, Qt::CaseInsensitive) != 0)
        caption += QStringLiteral(" – gezeichnet mit %1").arg(drawn);
    return caption;
}

void TfrmFormular::fillFieldList()
{
    const QStringList names = PageFieldNames();
    const QSignalBlocker block(lbxControls);
    // The list is rebuilt only when the count differs; otherwise just the changed texts are set.
    if (lbxControls->count() != names.size()) {
        lbxControls->clear();
        lbxControls->addItems(names);
    } else {
        for (int i = 0; i < names.size(); ++i)
            if (lbxControls->item(i)->text() != names[i])
                lbxControls->item(i)->setText(names[i]);
    }
    // The current row follows the surface's selection, and -1 clears it.
    lbxControls->setCurrentRow(Workspace->SelectedIndex());
}

void TfrmFormular::WorkspaceSelect(TFormularWorkspace*)
{
    fillFieldList();
    const TTextmark* mark = Workspace->Textmark(Workspace->SelectedIndex());
    // Without a selected mark the grid is disabled and shows the default values below.
    vleSettings->setEnabled(mark != nullptr);
    // Keeps vleSettingsStringsChange from writing these values back into the mark.
    m_fillingSettings = true;
    auto set = [this](const char* key, const QString& value) {
        vleSettings->SetValues(QString::fromLatin1(key), value);
    };
    if (mark) {
        set("Alignment", alignmentName(mark->Alignment));
        set("Name", mark->Name);
        set("Top", QString::number(mark->Top));
        set("Left", QString::number(mark->Left));
        set("Font", FontCaption(mark->Font));
        set("CharSpacing", QString::number(mark->CharSpacing));
        set("CharCount", QString::number(mark->CharCount));
        set("Format", mark->Format);
        set("Text", mark->Text);
        set("FixedText", mark->FixedText ? QStringLiteral("Ja") : QStringLiteral("Nein"));
    } else {
        set("Alignment", QStringLiteral("Links"));
        set("Name", QString());
        set("Top", QStringLiteral("0"));
        set("Left", QStringLiteral("0"));
        set("Font", QString());
        set("CharSpacing", QStringLiteral("0"));
        set("CharCount", QStringLiteral("1"));
        set("Format", QString());
        set("Text", QString());
        set("FixedText", QStringLiteral("Nein"));
    }
    m_fillingSettings = false;
    UpdateActions();
    // With no merge key, a change left since the last snapshot becomes a step of its own here.
    RecordChange();
}

void TfrmFormular::vleSettingsStringsChange()
{
    if (m_fillingSettings)
        return;
    TTextmark* mark = Workspace->Textmark(Workspace->SelectedIndex());
    if (!mark)
        return;
    // Numbers go through kNumberRows: an empty or non-numeric Top gives 0, CharCount gives 1, and
    // each is clamped, so CharCount 5000 becomes kMaxCharCount.
    auto value = [this](const char* key) { return vleSettings->Values(QString::fromLatin1(key)); };
    if (const auto a = alignmentOf(value("Alignment")))
        mark->Alignment = *a;
    // The name is taken as typed; vleSettingsValidate refuses one with "=".
    mark->Name = value("Name");
    // A number still being typed is held in its range: the page never
    // draws a comb of millions of boxes.
    for (const TNumberRow& row : kNumberRows)
        mark->*row.field = std::clamp(wholeNumber(value(row.key)).value_or(row.fallback), row.min, row.max);
    mark->Format = value("Format");
    mark->FixedText = value("FixedText") == QStringLiteral("Ja");
    mark->Text = value("Text");
    Workspace->update();
    // The list shows a renamed mark. currentRow() + 1 is never zero, so each grid row merges only
    // with edits of the same row.
    fillFieldList();
    // Typing into one value is one step.
    RecordChange(vleSettings->currentRow() + 1);
}

void TfrmFormular::vleSettingsValidate(const QString& key, const QString& value)
{
    if (const TNumberRow* row = numberRow(key)) {
        // An empty number passes; vleSettingsStringsChange turns it into the row's fallback.
        if (value.isEmpty())
            return;
        const std::optional<int> number = wholeNumber(value);
        if (!number)
            throw nvx::Exception(QStringLiteral("\"%1\" ist keine gültige Zahl.").arg(value));
        // A number outside the row's range is refused with its limits.
        if (*number < row->min || *number > row->max)
            throw nvx::Exception(nvx::OutOfRangeText(QString::number(row->min), QString::number(row->max)));
    } else if (key == "Format") {
        // A format of zeros only, the empty one included, is refused: "00" and "" both fail.
        if (value.count(QLatin1Char('0')) == value.size())
            throw nvx::Exception(QStringLiteral(
                "Das Format kann nicht nur aus \"0\" bestehen und muss mindestens ein \"#\" enthalten."));
    } else if (key == "Name") {
        // The filled values are stored as lines of name "=" value: a name
        // with "=" could never get its value back.
        if (value.contains(QLatin1Char('=')))
            throw nvx::Exception(
                QStringLiteral("Der Feldname \"%1\" enthält ein \"=\". Ein Feldname darf kein \"=\" "
                               "enthalten, sonst gehen die Eingaben für dieses Feld beim Speichern verloren.")
                    .arg(value));
    }
}

void TfrmFormular::vleSettingsEditButtonClick(const QString& key)
{
    TTextmark* mark = Workspace->Textmark(Workspace->SelectedIndex());
    if (!mark)
        return;
    if (key == "Font") {
        // Cancelling the dialog leaves the mark untouched.
        const std::optional<QFont> font = nvx::DialogService::getFont(this, ToQFont(mark->Font, kFontBasePpi));
        if (!font)
            return;
        mark->Font = FromQFont(*font, kFontBasePpi, mark->Font);
        // Set so the new caption is not read back as an edit of the mark.
        m_fillingSettings = true;
        vleSettings->SetValues(QStringLiteral("Font"), FontCaption(mark->Font));
        m_fillingSettings = false;
        Workspace->update();
        RecordChange();
    } else if (key == "Text") {
        QString formula = vleSettings->Values(QStringLiteral("Text"));
        // The editor lists the names of the page's marks; with m_fillingSettings unset, the grid's
        // change hook writes the formula to the mark.
        if (TfrmEditFormel::Execute(this, PageFieldNames(), formula))
            vleSettings->SetValues(QStringLiteral("Text"), formula);
    }
}

// --- alignment and font of new marks -------------------------------------------

void TfrmFormular::cobxAlignmentChange()
{
    // Combo order Links, Mittig, Rechts mapped to the alignment values.
    static const TAlignment byItem[] = {taLeftJustify, taCenter, taRightJustify};
    const int i = cobxAlignment->currentIndex();
    if (i >= 0 && i < 3)
        Workspace->SetAlignment(byItem[i]);
}

void TfrmFormular::edtFontButtonClick()
{
    const std::optional<QFont> font = nvx::DialogService::getFont(this, ToQFont(Workspace->Font(), kFontBasePpi));
    if (!font)
        return;
    // This font is the surface's one for new marks; existing marks keep theirs.
    Workspace->SetFont(FromQFont(*font, kFontBasePpi, Workspace->Font()));
    edtFont->setText(FontCaption(Workspace->Font()));
    // Escape in the field brings back this caption, not the one before.
    edtFont->AcceptText();
}

// --- wheel and keys --------------------------------------------------------------------

bool TfrmFormular::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses in widgets of this window; other windows' keys pass through.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == this) {
        // Escape while a new mark is being placed ends the placing, not the
        // window.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && Workspace->InsertMode()) {
            Workspace->BeginInsert(false);
            return true;
        }
        const int current = TabSet->currentIndex();
        // A key that TurnedPage maps to a page is used up even when it names the current page.
        if (const std::optional<int> page = TurnedPage(static_cast<QKeyEvent*>(event), current,
                                                       m_formular.PageCount())) {
            if (*page != current)
                ShowPage(*page);
            return true;
        }
    }
    return TfrmDetail::eventFilter(watched, event);
}

// The form as it stands here, unsaved changes included.
void TfrmFormular::actFieldProofExecute()
{
    blw::PrintPreparedPages(blw::FieldProofPages(m_formular), QStringLiteral("Probedruck der Felder"), this);
}
