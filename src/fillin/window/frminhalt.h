#pragma once
// The fill-in window: the user fills in one copy of a form, either in a
// table of field names and values or directly on the pages, where an edit
// box lies over the field being filled in. From here the copy is
// previewed, printed and stored under a name.
#include "data/blwrecords.h"
#include "designer/surface/frmdetail.h"
#include "designer/surface/formularworkspace.h"
#include "designer/surface/pagepictures.h"
#include "model/formular.h"
#include "fillin/printproblems.h"
#include "model/inhalttext.h"
#include "report/frxreport.h"
#include <QList>
#include <QPair>

class QAction;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenuBar;
class QStackedWidget;
class QTabBar;
class QToolBar;
class TValueListEditor;
class TZoomBox;

class TfrmInhalt : public TfrmDetail {
    Q_OBJECT
public:
    explicit TfrmInhalt(QWidget* owner = nullptr);
    ~TfrmInhalt() override;

    // --- class operations of the main window ----------------------------
    // A new copy of the form, shown modally.
    static int FillOut(QWidget* owner, int formularId);
    // The stored copy, shown modally.
    static int EditInhalt(QWidget* owner, int inhaltId);
    // The preview and the print of a stored copy; the window stays hidden.
    static void PreviewInhalt(QWidget* owner, int inhaltId);
    static void PrintInhalt(QWidget* owner, int inhaltId);
    // Asks, then deletes the stored copy; true when it was deleted.
    // version: the row's version as the overview showed it (-1: unknown).
    static bool DeleteInhalt(int inhaltId, const QString& name, qint64 version = -1);
    // The window on work restored from its recovery file: changed and not
    // stored. A copy changed meanwhile is said so and saving then refuses to
    // overwrite it; a copy deleted meanwhile is said so and stored anew.
    static int RestoreInhalt(QWidget* owner, const nvx::TRecoveryData& data);

    // The kind of the window's recovery files.
    static constexpr const char* kRecoveryKind = "Inhalt";

    // --- operations -----------------------------------------------------
    // The form's definition, its tabs and one table row per input field
    // with the value the copy holds for it.
    void LoadFormularTable(int formularId);
    void LoadInhalt(int inhaltId);
    // The restored work into the window (see RestoreInhalt).
    void LoadRecovered(const nvx::TRecoveryData& data);
    // The page editor's text, the name and the table into the record
    // (Modified only on a change).
    void CollectInhalt();
    // Stores the record when the name passes and posts the refresh
    // notification; false when nothing was stored.
    bool SaveInhalt();
    // False (after telling the user and focusing the name) for an empty name.
    bool CheckBezeichnung();
    // The close check: true when the window may close.
    bool FormCloseQuery() override;
    // Writes the page editor's changed text into the table.
    void CommitEditor();
    // Finds the values that do not print as they should (too long for their
    // field, not taken by the field's format, a formula failing on them),
    // marks their fields red on the page and in the table, and names the
    // current field's in the status line.
    void CheckValues();
    // What is wrong with a field's value, one sentence each; empty when
    // nothing is.
    QStringList ProblemsOf(const QString& field) const;
    // The field of the table's current row, or the page's selected field.
    QString CurrentField() const;
    void ShowStatus();

    // The table's rows as they stand.
    QList<blw::TInhaltRow> Rows() const;
    // The table row of a field name (without regard to case); -1 for none.
    int RowOf(const QString& name) const;
    QString Value(const QString& name) const;
    void SetValue(const QString& name, const QString& value);

    TBLWInhalt& Record() { return m_record; }
    TBLWFormular& FormularRecord() { return m_formularRecord; }
    blw::TFormular& Formular() { return m_formular; }
    blw::TfrxReport& Report() { return frxReport; }
    // The page editor while it lies over a field, else nullptr.
    QLineEdit* ActiveEditor() const { return m_activeEditor; }
    bool TableShown() const;

    // --- events ---------------------------------------------------------
    void actPreviewExecute();
    void actPrintExecute();
    void actSaveAsPdfExecute();
    void actFieldProofExecute();
    bool actSaveExecute();
    void actSaveAndCloseExecute();
    void TabSetChange(int newIndex);
    void WorkspaceSelect(TFormularWorkspace* sender);
    void WorkspaceGetText(const QString& name, QString& text);
    bool WorkspaceChangeIndex(int newIndex);
    void WorkspaceTextmarkClick(int index);
    void edtEditorChange();
    void edtEditorExit();

    // --- controls -------------------------------------------------------
    QMenuBar* mnuInhalt;
    QToolBar* tbDesigner;
    QAction* actPreview;
    QAction* actPrint;
    QAction* actSaveAsPdf;
    QAction* actFieldProof;
    QAction* actSave;
    QAction* actSaveAndClose;
    QLineEdit* edtBez;
    QComboBox* cobxZoom;
    TZoomBox* Zoom;
    QTabBar* TabSet;
    QStackedWidget* pnlClient;
    QWidget* pnlTabelle;
    TValueListEditor* vleInhalt;
    TFormularScrollBox* ScrollBox;
    TFormularWorkspace* Workspace;
    QLineEdit* edtEditor;
    QLabel* lblStatus;

protected:
    bool UnsavedWork(nvx::TRecoveryData& data) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where the keyboard focus is, for the Tab flow.
    enum class TFocusPlace { Other, Name, Zoom, Editor, Table, Page };

    // Every action of the window is made here; the tool bar shows those
    // listed in createToolBar.
    void createActions();
    void createToolBar();
    void createControls();
    void createMenus();
    void buildRows(const QList<blw::TInhaltRow>& rows);
    void buildReport();
    // Builds and prepares the report of the values as they stand and asks
    // about what would not print as it should; false when preparing failed
    // or the user went back.
    bool prepareReport(const QString& action);
    void placeEditor();
    // Closes the page editor, which the focus has left, and lets its field go.
    void leaveEditor();
    TFocusPlace focusPlace() const;
    // Tab, Shift+Tab and Enter as Tab; true when the key was used.
    bool DialogKey(QKeyEvent* event);
    // Tab and Enter moving row by row inside the table.
    bool TableRowKey(QKeyEvent* event, bool forward, bool backward, bool enter);
    // Ctrl+Page Up / Ctrl+Page Down.
    bool TabKey(QKeyEvent* event);
    bool enterAsTab() const;
    // Focuses the table (on a row) or the page's first or last input field.
    void enterView(bool forward);

    TBLWInhalt m_record;
    // Name and filled-content text as stored (loaded or last saved).
    QPair<QString, QString> m_stored;
    TBLWFormular m_formularRecord;
    blw::TFormular m_formular;
    TPagePictures m_pictures; // of m_formular's pages
    blw::TfrxReport frxReport;
    QLineEdit* m_activeEditor = nullptr;
    // The field the page editor is open on.
    QString m_editorField;
    bool m_closingEditor = false;
    int m_tabIndex = 0;
    bool m_shown = false;
    std::vector<blw::TFieldProblem> m_problems;
};
