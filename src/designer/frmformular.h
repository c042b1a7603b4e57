#pragma once
// The designer window: the user names a form, adds and deletes its pages,
// places the text marks on each page with the mouse and the keyboard and
// edits them property by property in the settings grid.
#include "data/blwrecords.h"
#include "designer/fieldfinder.h"
#include "designer/surface/frmdetail.h"
#include "designer/surface/formularworkspace.h"
#include "designer/surface/pagepictures.h"
#include "model/formular.h"
#include "model/formularstate.h"
#include <QUndoStack>
#include <QPair>
#include <QStringList>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenuBar;
class QPushButton;
class QSplitter;
class QTabBar;
class QToolBar;
class QToolButton;
class TValueListEditor;
class TZoomBox;
namespace nvx {
class TEditEx;
}

class TfrmFormular : public TfrmDetail {
    Q_OBJECT
public:
    explicit TfrmFormular(QWidget* owner = nullptr);
    ~TfrmFormular() override;

    // --- class operations of the main window ----------------------------
    // A new form in the group: one page "Seite 1"; the page settings open
    // as soon as the window shows.
    static int NewFormular(QWidget* owner, int gruppeId);
    // "Formular aus PDF...": a new form of the group made of a PDF file
    // the user chooses, all its pages with their fields; named like the file.
    static int NewFormularFromPdf(QWidget* owner, int gruppeId);
    // The stored form; a definition text that cannot be read fails before
    // the window shows.
    static int EditFormular(QWidget* owner, int formularId);
    // Asks, then deletes the stored form; true when it was deleted.
    // version: the row's version as the overview showed it (-1: unknown).
    static bool DeleteFormular(int formularId, const QString& name, qint64 version = -1);
    // The designer on work restored from its recovery file: changed and not
    // stored. A form changed meanwhile is said so and saving then refuses to
    // overwrite it; a form deleted meanwhile is said so and stored anew.
    static int RestoreFormular(QWidget* owner, const nvx::TRecoveryData& data);

    // The kind of the designer's recovery files.
    static constexpr const char* kRecoveryKind = "Formular";

    // --- operations -----------------------------------------------------
    void LoadFormular(int id);
    // The restored work into the window (see RestoreFormular).
    void LoadRecovered(const nvx::TRecoveryData& data);
    // Name and definition text into the record (Modified only on a change).
    void TransferToRecord();
    // False (after telling the user and focusing the name) for an empty name.
    bool CheckName();
    // Saves the record when the name passes and posts the refresh
    // notification; false when nothing was stored.
    bool StoreRecord();
    // The close check: true when the window may close.
    bool FormCloseQuery() override;

    TBLWFormular& Record() { return m_record; }
    blw::TFormular& Formular() { return m_formular; }
    bool NewFormFlag() const { return m_newForm; }
    // The page shown (that of the current tab).
    blw::TFormularPage* CurrentPage() const;
    // Shows the page with this index in the surface.
    void ShowPage(int index);
    // Enable rules of the actions.
    void UpdateActions();
    // The names of the marks of the page shown, in order.
    QStringList PageFieldNames() const;
    // "Arial(12)", and the face it is drawn with when this computer has
    // another one in its place: "Arial(12) – gezeichnet mit Liberation Sans".
    static QString FontCaption(const blw::TFontDesc& font);

    // The page settings dialog for a page; true when the user took it over.
    bool ExecutePageSettings(blw::TFormularPage* page);

    // --- undo -----------------------------------------------------------
    // Every change to marks, pages and page settings is a step that
    // "Rückgängig" takes back and "Wiederholen" makes again. Typing into one
    // value of the grid is one step.
    QUndoStack& UndoStack() { return m_undo; }
    // Takes the form's content into the history when it changed since the
    // last step; mergeKey other than 0 joins it to a last step of that key.
    void RecordChange(int mergeKey = 0);
    // Shows a content of the history, on the page and with the mark it was
    // changed at.
    void RestoreState(const blw::TFormularState& state, int page, int mark);
    // The content as it stands starts a new history (loading).
    void ResetUndo();

    // --- events ---------------------------------------------------------
    void actNewPageExecute();
    void actPdfPagesExecute();
    void actDeletePageExecute();
    void actEditPageExecute();
    // "Felder erkennen": the boxes printed on the page's picture, offered
    // as proposals (a skewed picture is offered to be straightened first).
    void actDetectFieldsExecute();
    // "Bild geraderichten".
    void actStraightenExecute();
    // Makes the proposal a mark (undoable) and takes it off the page.
    void TakeProposal(int index);
    void TakeAllProposals();
    void DropProposals();
    void actNewControlExecute();
    void actDeleteControlExecute();
    void actControlUpExecute();
    void actControlDownExecute();
    bool actSaveExecute();
    void actSaveAndCloseExecute();
    void undoExecute();
    void redoExecute();
    void actFieldProofExecute();
    void cobxAlignmentChange();
    void edtFontButtonClick();
    void WorkspaceSelect(TFormularWorkspace* sender);
    void vleSettingsStringsChange();
    void vleSettingsValidate(const QString& key, const QString& value);
    void vleSettingsEditButtonClick(const QString& key);

    // --- controls -------------------------------------------------------
    QMenuBar* mnuDesigner;
    QToolBar* tbDesigner;
    QAction* actNewPage;
    QAction* actPdfPages;
    QAction* actDeletePage;
    QAction* actEditPage;
    QAction* actDetectFields;
    QAction* actStraighten;
    QAction* actNewControl;
    QAction* actDeleteControl;
    QAction* actControlUp;
    QAction* actControlDown;
    QAction* actSave;
    QAction* actSaveAndClose;
    QAction* actUndo;
    QAction* actRedo;
    QAction* actFieldProof;
    QGroupBox* grbxFormular;
    QLineEdit* dbedtBez;
    QComboBox* cobxZoom;
    TZoomBox* Zoom;
    QGroupBox* grbxNewControl;
    QComboBox* cobxAlignment;
    nvx::TEditEx* edtFont;
    QTabBar* TabSet;
    QSplitter* splLeft;
    TValueListEditor* vleSettings;
    QListWidget* lbxControls;
    TFormularScrollBox* ScrollBox;
    TFormularWorkspace* Workspace;
    // Shown while there are proposals: how many, "Alle übernehmen", "Verwerfen".
    QWidget* pnlProposals;
    QLabel* lblProposals;
    QPushButton* btnTakeAll;
    QPushButton* btnDropProposals;

protected:
    bool UnsavedWork(nvx::TRecoveryData& data) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createControls();
    void createMenus();
    void setupSettingsGrid();
    void rebuildTabs(int current);
    void fillFieldList();
    void showProposals(std::vector<blw::TFoundBox> proposals);
    // A new mark put down inside a box printed on the picture goes into it.
    void placeInPrintedBox(blw::TTextmark& mark, const QPoint& mm);

    TBLWFormular m_record;
    // Name and definition text as stored (loaded or last saved).
    QPair<QString, QString> m_stored;
    blw::TFormular m_formular;
    TPagePictures m_pictures; // of m_formular's pages
    bool m_newForm = true;
    bool m_fillingSettings = false;
    QUndoStack m_undo;
    // The content as the history last saw it.
    blw::TFormularState m_state;
    bool m_restoring = false;
    TFieldFinder m_finder;
    std::vector<blw::TFoundBox> m_proposals;
    bool m_shown = false;
};
