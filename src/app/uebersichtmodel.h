#pragma once
#include <QAbstractItemModel>
#include <QIcon>
#include <QString>
#include "support/formatsettings.h"
#include <QSet>
#include <functional>
#include <vector>

// Kinds of the overview's nodes (the TYP of the overview procedure).
enum TNodeTyp : quint8 { ntGruppe = 0, ntFormular = 1, ntInhalt = 2 };

// One node of the overview tree.
struct TNodeRecord {
    quint8 Typ = ntGruppe;
    qint32 ID = -1;
    QString Bezeichnung; // at most 50 characters
    nvx::TDateTime Erstellt = 0; // a filled copy's creation time; the loading time for groups and forms
    qint64 Version = -1; // the row's version when the tree was loaded, for deleting it

    bool operator==(const TNodeRecord&) const = default;
};

// The record's kind and number, as the node's tool tip and the status line
// show it ("Formular Nr. 17"), for scripts (blattwerk-export --list).
QString NodeNumberText(const TNodeRecord& record);

// The picture number of a node in the tree picture list: 2 x Typ, + 1 when
// selected, + 6 for an open group (forms and copies never change).
int NodePictureIndex(quint8 typ, bool selected, bool expanded);
// The tree picture list: closed group, form, filled copy (each normal and
// selected), open group (normal and selected).
QIcon TreePicture(int index);
// The command picture list: new group, new form, edit, delete, fill in,
// preview, print, settings, about.
QIcon CommandPicture(int index);

// The overview as a tree model: groups at the top level, forms below their
// group, filled copies below their form. Two columns: "Bezeichnung" (with
// the node pictures) and "Erstellt" (the date of a filled copy).
//
// A large database holds a hundred thousand copies, most of them never
// looked at in a session: a form can be added with its copies still unread.
// It shows its expand button, and its copies are read through the copy
// reader the first time anything asks for its rows (the view opening it, a
// search, a selection); to the views they were there all along.
class TUebersichtModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TUebersichtModel(QObject* parent = nullptr);

    // The filled copies of a form, by the form's identifier, in the tree's
    // order. May throw; see FetchCopies.
    using TCopyReader = std::function<std::vector<TNodeRecord>(int formularId)>;
    void SetCopyReader(TCopyReader reader) { m_copyReader = std::move(reader); }
    // The identifiers of the forms with a filled copy whose name may start
    // with a text (a superset is fine), for the search through unread copies.
    using TCopySearch = std::function<QSet<int>(const QString& text)>;
    void SetCopySearch(TCopySearch search) { m_copySearch = std::move(search); }

    // Filling: between beginLoad and endLoad the views see no change.
    // AddNode returns the new node's number; parent -1 adds at the top level.
    // copiesUnread: a form whose copies the copy reader reads when wanted.
    void beginLoad();
    int AddNode(int parent, TNodeRecord record, bool copiesUnread = false);
    void endLoad();
    void clear();

    int nodeCount() const { return int(m_nodes.size()); }
    const TNodeRecord& node(int number) const { return m_nodes[number].record; }
    int parentNode(int number) const { return m_nodes[number].parent; }
    bool hasChildNodes(int number) const { return m_nodes[number].unread || !m_nodes[number].children.empty(); }
    bool CopiesUnread(int number) const { return m_nodes[number].unread; }
    const std::vector<int>& childNodes(int number) const { return m_nodes[number].children; }
    // Reads a form's unread copies now; throws the reader's error (the form
    // then stays unread). Nothing to do for a node that is read.
    void FetchCopies(int number) const;
    int nodeOf(const QModelIndex& index) const; // -1 for an invalid index
    QModelIndex indexOf(int number, int column = 0) const;
    // The first node with this identifier; a filled copy of a form whose copies
    // are unread is found when its form is named (formularId, else -1).
    int FindByID(int id, int formularId = -1) const;
    // The next node in the tree's order (depth first, unread copies
    // included) whose name starts with text, ignoring case: from start on,
    // or after it with skipStart, round to the top; -1 when none.
    int FindByName(int start, const QString& text, bool skipStart) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Node {
        TNodeRecord record;
        int parent = -1;
        int row = 0;
        bool unread = false;
        std::vector<int> children;
    };
    const std::vector<int>& childrenOf(const QModelIndex& parent) const;
    // For the views: an unread form reads its copies; an error is shown
    // once the view's work is done, and the form stays without copies.
    void readForView(int number) const;
    int nextInTree(int number, const QSet<int>& candidateForms) const;

    // Reading copies when asked adds nodes to a model the views see as
    // unchanged: the nodes are mutable.
    mutable std::vector<Node> m_nodes;
    std::vector<int> m_top;
    TCopyReader m_copyReader;
    TCopySearch m_copySearch;
    QIcon m_icons[3];
};
