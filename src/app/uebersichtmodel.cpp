/*
 * Implements the overview tree model on a flat vector of nodes. Each node keeps its parent's
 * number, its row among its siblings and its children's numbers, and the top level is a separate
 * list. A load fills the vector between beginResetModel and endResetModel. A form may come in with
 * its copies unread; FetchCopies appends them later, when the view asks for its rows, a search
 * names the form or FindByID is given it. Model indexes carry the node number as their internal
 * id, and nodes are only appended, so a number stays valid until the next load.
 */
#include "uebersichtmodel.h"
#include "support/formatsettings.h"
#include "support/messages.h"
#include <QCoreApplication>
#include <cmath>
#include <exception>

// Q_INIT_RESOURCE has to run before the first :/images lookup; the static initialiser runs it on
// the first call only.
static void initAppResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(app);
        return true;
    }();
    (void)done;
}

// Two pictures per kind, normal then selected: a selected form gives 2 * 1 + 1 = 3. Only a group
// (index 0 or 1) has open pictures, 6 and 7; for a form or a copy, expanded changes nothing.
int NodePictureIndex(quint8 typ, bool selected, bool expanded)
{
    int index = 2 * typ + (selected ? 1 : 0);
    if (expanded && index <= 1)
        index += 6;
    return index;
}

QIcon TreePicture(int index)
{
    initAppResources();
    return QIcon(QStringLiteral(":/images/tree%1.png").arg(index));
}

QIcon CommandPicture(int index)
{
    initAppResources();
    return QIcon(QStringLiteral(":/images/command%1.png").arg(index));
}

// Each of the three icons gets four pixmaps. For forms and copies the On pictures equal the Off
// ones, because NodePictureIndex ignores expanded there.
TUebersichtModel::TUebersichtModel(QObject* parent) : QAbstractItemModel(parent)
{
    // The view picks the picture by the item's state: selected is the
    // icon's Selected mode, an expanded node its On state.
    for (quint8 typ = ntGruppe; typ <= ntInhalt; ++typ) {
        QIcon& icon = m_icons[typ];
        for (bool selected : {false, true})
            for (bool expanded : {false, true})
                icon.addPixmap(TreePicture(NodePictureIndex(typ, selected, expanded)).pixmap(16, 16),
                               selected ? QIcon::Selected : QIcon::Normal, expanded ? QIcon::On : QIcon::Off);
    }
}

void TUebersichtModel::beginLoad()
{
    beginResetModel();
    m_nodes.clear();
    m_top.clear();
}

// A name longer than 50 characters is cut to 50. The number is the vector's size before the push
// and the row is the sibling count, so parent must be a number already returned. Only a form keeps
// copiesUnread; for other kinds the flag is dropped.
int TUebersichtModel::AddNode(int parent, TNodeRecord record, bool copiesUnread)
{
    if (record.Bezeichnung.size() > 50)
        record.Bezeichnung.truncate(50);
    const int number = int(m_nodes.size());
    std::vector<int>& siblings = parent < 0 ? m_top : m_nodes[parent].children;
    Node node;
    node.record = std::move(record);
    node.parent = parent;
    node.row = int(siblings.size());
    node.unread = copiesUnread && node.record.Typ == ntFormular;
    // The number is put into siblings before the node is pushed, because pushing onto m_nodes may
    // reallocate it and make siblings, a reference into a parent's children, dangle.
    siblings.push_back(number);
    m_nodes.push_back(std::move(node));
    return number;
}

void TUebersichtModel::endLoad()
{
    endResetModel();
}

// An empty load: views get a reset and see no nodes.
void TUebersichtModel::clear()
{
    beginLoad();
    endLoad();
}

// Indexes of another model are rejected; a valid index of this model holds the node number that
// createIndex stored.
int TUebersichtModel::nodeOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    return int(index.internalId());
}

QModelIndex TUebersichtModel::indexOf(int number, int column) const
{
    if (number < 0 || number >= int(m_nodes.size()))
        return {};
    return createIndex(m_nodes[number].row, column, quintptr(number));
}

// unread is cleared only after the reader has returned, so a throwing reader leaves the form
// unread. Without a reader the form becomes read and has no children. The loop indexes
// m_nodes[number] again on each pass instead of holding a reference, since the appends may move
// the vector.
void TUebersichtModel::FetchCopies(int number) const
{
    if (number < 0 || number >= int(m_nodes.size()) || !m_nodes[number].unread)
        return;
    std::vector<TNodeRecord> copies = m_copyReader ? m_copyReader(m_nodes[number].record.ID)
                                                   : std::vector<TNodeRecord>();
    m_nodes[number].unread = false;
    m_nodes.reserve(m_nodes.size() + copies.size());
    for (TNodeRecord& copy : copies) {
        if (copy.Bezeichnung.size() > 50)
            copy.Bezeichnung.truncate(50);
        Node node;
        node.record = std::move(copy);
        node.parent = number;
        node.row = int(m_nodes[number].children.size());
        m_nodes[number].children.push_back(int(m_nodes.size()));
        m_nodes.push_back(std::move(node));
    }
}

void TUebersichtModel::readForView(int number) const
{
    // A form that is already read returns at once, so repeated rowCount and index calls on it cost
    // nothing.
    if (!m_nodes[number].unread)
        return;
    try {
        FetchCopies(number);
    } catch (...) {
        // Not from inside the view's painting or layout: the error box comes
        // afterwards, and the form stays empty until the next reload.
        m_nodes[number].unread = false;
        // The exception is kept in the lambda and rethrown later from the event loop, where
        // HandleExceptions reports it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [error = std::current_exception()] { nvx::HandleExceptions([&] { std::rethrow_exception(error); }); },
            Qt::QueuedConnection);
    }
}

// The invisible root returns the top list without reading. Any other parent is read first, so
// rowCount and index both see its copies.
const std::vector<int>& TUebersichtModel::childrenOf(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return m_top;
    readForView(int(parent.internalId()));
    return m_nodes[parent.internalId()].children;
}

// First a scan of the nodes already present. Only when that fails and a form is named is that form
// read and its new children checked. A form that is already read is skipped in the second pass,
// because its copies were covered by the first scan. A reader error leaves through FetchCopies.
int TUebersichtModel::FindByID(int id, int formularId) const
{
    for (int n = 0; n < int(m_nodes.size()); ++n)
        if (m_nodes[n].record.ID == id)
            return n;
    if (formularId < 0)
        return -1;
    for (int n = 0; n < int(m_nodes.size()); ++n) {
        if (m_nodes[n].record.Typ != ntFormular || m_nodes[n].record.ID != formularId || !m_nodes[n].unread)
            continue;
        FetchCopies(n);
        for (const int c : m_nodes[n].children)
            if (m_nodes[c].record.ID == id)
                return c;
    }
    return -1;
}

// Depth-first successor: the first child if there is one, else the next sibling of the node or of
// its nearest ancestor that has one. Past the last node the walk wraps to the first top node. An
// unread form is read only when the copy search named it; otherwise it is passed over as a leaf.
int TUebersichtModel::nextInTree(int number, const QSet<int>& candidateForms) const
{
    const Node& node = m_nodes[number];
    if (node.unread && candidateForms.contains(node.record.ID))
        FetchCopies(number);
    // m_nodes is indexed again rather than using node, which the appends in FetchCopies may have
    // invalidated.
    if (!m_nodes[number].children.empty())
        return m_nodes[number].children.front();
    for (int n = number; n >= 0; n = m_nodes[n].parent) {
        const int p = m_nodes[n].parent;
        const std::vector<int>& siblings = p < 0 ? m_top : m_nodes[p].children;
        if (m_nodes[n].row + 1 < int(siblings.size()))
            return siblings[m_nodes[n].row + 1];
    }
    return m_top.empty() ? -1 : m_top.front();
}

int TUebersichtModel::FindByName(int start, const QString& text, bool skipStart) const
{
    if (m_top.empty() || text.isEmpty())
        return -1;
    // A start outside the vector means the first top node, which is then checked itself.
    if (start < 0 || start >= int(m_nodes.size())) {
        start = m_top.front();
        skipStart = false;
    }
    // Only forms that may hold a match read their copies. A text the
    // database cannot compare (outside its character set) searches what is
    // read.
    QSet<int> candidates;
    try {
        if (m_copySearch)
            candidates = m_copySearch(text);
    } catch (const std::exception&) {
        candidates.clear();
    }
    // first is taken after the skip, so with skipStart the start node is checked last. For
    // example, with nodes A, B and C in tree order and A as start, the checks run B, C, A. A
    // reader error in nextInTree leaves FindByName as an exception.
    int n = skipStart ? nextInTree(start, candidates) : start;
    const int first = n;
    do {
        if (m_nodes[n].record.Bezeichnung.startsWith(text, Qt::CaseInsensitive))
            return n;
        n = nextInTree(n, candidates);
    } while (n != first && n >= 0);
    return -1;
}

// Only column 0 has children. The new index's internal id is the child's node number, and
// childrenOf may read copies first.
QModelIndex TUebersichtModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column > 1 || (parent.isValid() && parent.column() != 0))
        return {};
    const std::vector<int>& children = childrenOf(parent);
    if (row < 0 || row >= int(children.size()))
        return {};
    return createIndex(row, column, quintptr(children[row]));
}

// A parent index always lies in column 0, at the parent's row among its own siblings.
QModelIndex TUebersichtModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    const int p = m_nodes[child.internalId()].parent;
    return p < 0 ? QModelIndex() : createIndex(m_nodes[p].row, 0, quintptr(p));
}

int TUebersichtModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(childrenOf(parent).size());
}

int TUebersichtModel::columnCount(const QModelIndex&) const
{
    return 2;
}

bool TUebersichtModel::hasChildren(const QModelIndex& parent) const
{
    // Unread copies are not read for the expand button.
    if (parent.isValid() && parent.column() == 0 && m_nodes[parent.internalId()].unread)
        return true;
    return rowCount(parent) > 0;
}

// kinds is indexed by Typ, so a Typ beyond ntInhalt gives an empty text. A group with ID 4 gives
// "Gruppe Nr. 4".
QString NodeNumberText(const TNodeRecord& record)
{
    static const char* const kinds[] = {"Gruppe", "Formular", "Ausgefülltes Formular"};
    if (record.Typ > ntInhalt)
        return {};
    return QStringLiteral("%1 Nr. %2").arg(QString::fromUtf8(kinds[record.Typ])).arg(record.ID);
}

// Column 1 shows a date only for a filled copy; groups and forms leave it empty although they hold
// Erstellt.
QVariant TUebersichtModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const TNodeRecord& rec = m_nodes[index.internalId()].record;
    if (role == Qt::DisplayRole) {
        if (index.column() == 0)
            return rec.Bezeichnung;
        if (rec.Typ == ntInhalt)
            return nvx::DateToStr(nvx::DateOf(rec.Erstellt));
        return QString();
    }
    if (role == Qt::DecorationRole && index.column() == 0 && rec.Typ <= ntInhalt)
        return m_icons[rec.Typ];
    if (role == Qt::ToolTipRole)
        return NodeNumberText(rec);
    return {};
}

QVariant TUebersichtModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == 0)
        return QStringLiteral("Bezeichnung");
    if (section == 1)
        return QStringLiteral("Erstellt");
    return {};
}

Qt::ItemFlags TUebersichtModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
