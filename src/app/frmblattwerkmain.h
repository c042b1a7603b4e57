#pragma once
#include "data/uebersichtteile.h"
#include "uebersichtmodel.h"
#include <QItemSelectionModel>
#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class TUebersichtView;

// The main window: the overview tree of groups, forms and filled copies,
// and every command of the program working on the selected node.
class TfrmBlattwerkMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmBlattwerkMain(QWidget* parent = nullptr);
    ~TfrmBlattwerkMain() override;

    // Caption, status line and tree from the data module.
    void RefreshMain();
    // The one reload of the tree (after a save, a refresh notification, a
    // deletion): groups and forms anew, keeping the selected nodes (by
    // identifier; the first group when none is left), every group with forms
    // open and the forms that were open. A form's copies are read when it is
    // opened, searched or selected.
    void LoadTree();
    // The overview notification: the tree is loaded again only when the
    // database differs from what it shows (groups and forms, and the copies
    // read into it). Each save of this program reloads the tree at once;
    // the database tells of the same save a moment later, and that echo
    // leaves the tree alone. A change of another process that came in
    // between shows.
    void ReloadTreeIfChanged();
    // Applies the enable rules and the node-dependent hints.
    void UpdateActions();

    // The selected node's number in the model, or -1.
    // The one node selected; -1 for none, and while several are selected
    // (the commands that edit need exactly one).
    int SelectedNode() const;
    // The filled copies selected, in the tree's order, when only copies are
    // selected (one or more); empty otherwise.
    QList<int> SelectedInhaltIDs() const;
    // The form of the selection: a form's ID, a filled copy's form; else -1.
    int SelectedFormularID() const;
    // The group of the selection: a group's ID, a form's group, a filled
    // copy's group; -1 when nothing is selected.
    int SelectedGruppeID() const;
    // Selects the node with this identifier, reading the copies of its form
    // when it is a copy not read yet (false when there is none).
    bool SelectByID(int id);

    // The hint of an action (empty: no tool tip).
    static QString Hint(const QAction* action);
    // The status line's text.
    QString StatusText() const;
    // The remote-support client's program file.
    static QString RemoteSupportProgram();

    TUebersichtModel* Model() const { return m_model; }

    // Controls and commands.
    QToolBar* tbMain;
    TUebersichtView* vstUebersicht;
    QLabel* lblStatus;
    QLabel* lblNummer; // kind and number of the selected record
    QMenu* pmUebersicht;
    QAction* actNewGruppe;
    QAction* actNewFormular;
    QAction* actFormularAusPdf;
    QAction* actFillOut;
    QAction* actKopie;
    QAction* actCsvAusfuellen;
    QAction* actEdit;
    QAction* actDelete;
    QAction* actPreview;
    QAction* actPrint;
    QAction* actSaveAsPdf;
    QAction* actSettings;
    QAction* actDruckerausgleich;
    QAction* actBackup;
    QAction* actRestore;
    QAction* actClose;
    QAction* actFernwartung;
    QAction* actDownload;
    QAction* actPrograminfo;
    QAction* actInfo;
    // Fires once, five seconds after start-up has read the settings (StartUpdateTimer):
    // the silent update check. Started any earlier, a question at start-up open for
    // five seconds would let it run on the default day of the last check.
    QTimer* timerDownload;
    void StartUpdateTimer();

public slots:
    void actNewGruppeExecute();
    void actNewFormularExecute();
    void actFormularAusPdfExecute();
    void actFillOutExecute();
    void actKopieExecute();
    void actCsvAusfuellenExecute();
    void actEditExecute();
    void actDeleteExecute();
    void actPreviewExecute();
    void actPrintExecute();
    void actSaveAsPdfExecute();
    void actSettingsExecute();
    void actDruckerausgleichExecute();
    void actBackupExecute();
    void actRestoreExecute();
    void actFernwartungExecute();
    void actDownloadExecute();
    void actInfoExecute();
    void timerDownloadTimer();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* makeAction(const QString& caption, const QString& hint, int picture, void (TfrmBlattwerkMain::*slot)());
    void createActions();
    void createMenus();
    void createToolBar();
    void setHint(QAction* action, const QString& hint);
    const TNodeRecord* selectedRecord() const;
    // What a reload keeps: the selected nodes (the current one first) as
    // identifier and, for a copy, its form's identifier.
    struct TTreeState {
        std::vector<std::pair<int, int>> selected;
    };
    TTreeState treeState() const;
    bool restoreSelection(const std::vector<std::pair<int, int>>& selected);
    // Selects a node (with ClearAndSelect, else adding it), opening what
    // hides it without counting that as opened by the user.
    void selectNode(int node, QItemSelectionModel::SelectionFlags flags);
    // The node of an identifier; a copy's form (or -1) helps to find it.
    int findNode(int id, int formularId) const;
    // Several copies at once: printed in one job, written to one PDF file,
    // deleted after one question.
    void printCopies(const QList<int>& ids);
    void saveCopiesAsPdf(const QList<int>& ids);
    void deleteCopies(const QList<int>& ids);

    TUebersichtModel* m_model;
    bool m_shown = false;
    // The forms the user opened (by identifier), which a reload opens again;
    // not those opened only to show a selected copy.
    QSet<int> m_openedForms;
    bool m_openingForSelection = false;
    // Groups and forms as the last load read them.
    std::vector<TUebersichtRow> m_loadedRows;
};

// The running program's main window (nullptr before it exists).
TfrmBlattwerkMain* frmBlattwerkMain();
// Brings the main window to the front, restored when minimised (asked for by
// a second start of the program); does nothing before start-up has shown it.
void RaiseMainWindow();
