#include "uebersichtview.h"
#include "uebersichtmodel.h"
#include "support/messages.h"
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TUebersichtView::TUebersichtView(QWidget* parent) : QTreeView(parent)
{
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several filled copies are printed, saved or deleted at once (Ctrl and
    // Shift click); the commands that edit need exactly one node.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAllColumnsShowFocus(true);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIndentation(18);
    header()->setSectionsMovable(true);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setStretchLastSection(false);
}

void TUebersichtView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    const int indent = indentation();
    const QColor lineColour = palette().color(QPalette::Mid);
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    painter->save();
    if (selected)
        painter->fillRect(rect,
                          palette().brush(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
    QPen dotted(lineColour, 1, Qt::DotLine);
    painter->setPen(dotted);

    // The node's own cell at the right end of the indentation.
    QRect cell(rect.right() + 1 - indent, rect.top(), indent, rect.height());
    const int cx = cell.left() + indent / 2;
    const int cy = cell.top() + cell.height() / 2;
    const QModelIndex parent = index.parent();
    const bool moreBelow = index.row() + 1 < model()->rowCount(parent);
    const bool firstAtRoot = !parent.isValid() && index.row() == 0;
    painter->drawLine(cx, firstAtRoot ? cy : cell.top(), cx, moreBelow ? cell.bottom() : cy);
    painter->drawLine(cx, cy, cell.right(), cy);

    // The lines of the ancestors that have siblings below them.
    QModelIndex ancestor = parent;
    QRect anc = cell;
    while (ancestor.isValid()) {
        anc.translate(-indent, 0);
        if (ancestor.row() + 1 < model()->rowCount(ancestor.parent())) {
            const int ax = anc.left() + indent / 2;
            painter->drawLine(ax, anc.top(), ax, anc.bottom());
        }
        ancestor = ancestor.parent();
    }

    // The expand button: a box with minus or plus.
    if (model()->hasChildren(index)) {
        const QRect box(cx - 4, cy - 4, 8, 8);
        painter->setPen(lineColour.darker(120));
        painter->setBrush(palette().color(QPalette::Base));
        painter->drawRect(box);
        painter->setPen(palette().color(QPalette::Text));
        painter->drawLine(box.left() + 2, cy, box.right() - 2, cy);
        if (!isExpanded(index))
            painter->drawLine(cx, box.top() + 2, cx, box.bottom() - 2);
    }
    painter->restore();
}

void TUebersichtView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click does not expand or collapse; it runs the edit command.
    event->accept();
    emit openRequested();
}

void TUebersichtView::keyPressEvent(QKeyEvent* event)
{
    // Return (or Enter of the number pad) on a node does what a double
    // click does.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && currentIndex().isValid()) {
        event->accept();
        emit openRequested();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TUebersichtView::keyboardSearch(const QString& search)
{
    auto* tree = qobject_cast<TUebersichtModel*>(model());
    if (!tree) {
        QTreeView::keyboardSearch(search);
        return;
    }
    const QModelIndex current = currentIndex();
    // As the item views do: a pause starts a new search after the current
    // node; letters in quick succession extend it from the current node on.
    const bool goOn = !search.isEmpty() && m_lastKey.isValid()
        && m_lastKey.elapsed() <= QApplication::keyboardInputInterval();
    m_lastKey.start();
    bool skipStart = current.isValid();
    if (goOn)
        m_typed += search;
    else
        m_typed = search;
    if (m_typed.isEmpty())
        return;
    QString text = m_typed;
    if (m_typed.size() > 1) {
        if (m_typed.count(m_typed.back()) == m_typed.size())
            text = m_typed.left(1); // "aaa": the next node with "a"
        else
            skipStart = false;
    }
    int found = -1;
    // Reading copies may fail (the connection lost): the error box, and the
    // selection stays.
    nvx::HandleExceptions([&] { found = tree->FindByName(tree->nodeOf(current), text, skipStart); });
    if (found < 0)
        return;
    const QModelIndex index = tree->indexOf(found);
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        expand(p);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}
