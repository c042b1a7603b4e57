#include "uebersichtmodel.h"
#include "support/formatsettings.h"
#include <cmath>

static void initAppResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(app);
        return true;
    }();
    (void)done;
}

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

int TUebersichtModel::AddNode(int parent, TNodeRecord record)
{
    if (record.Bezeichnung.size() > 50)
        record.Bezeichnung.truncate(50);
    const int number = int(m_nodes.size());
    std::vector<int>& siblings = parent < 0 ? m_top : m_nodes[parent].children;
    Node node;
    node.record = std::move(record);
    node.parent = parent;
    node.row = int(siblings.size());
    siblings.push_back(number);
    m_nodes.push_back(std::move(node));
    return number;
}

void TUebersichtModel::endLoad()
{
    endResetModel();
}

void TUebersichtModel::clear()
{
    beginLoad();
    endLoad();
}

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

const std::vector<int>& TUebersichtModel::childrenOf(const QModelIndex& parent) const
{
    return parent.isValid() ? m_nodes[parent.internalId()].children : m_top;
}

QModelIndex TUebersichtModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column > 1 || (parent.isValid() && parent.column() != 0))
        return {};
    const std::vector<int>& children = childrenOf(parent);
    if (row < 0 || row >= int(children.size()))
        return {};
    return createIndex(row, column, quintptr(children[row]));
}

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
    return rowCount(parent) > 0;
}

QString NodeNumberText(const TNodeRecord& record)
{
    static const char* const kinds[] = {"Gruppe", "Formular", "Ausgefülltes Formular"};
    if (record.Typ > ntInhalt)
        return {};
    return QStringLiteral("%1 Nr. %2").arg(QString::fromUtf8(kinds[record.Typ])).arg(record.ID);
}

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
