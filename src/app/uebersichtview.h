#pragma once
#include <QElapsedTimer>
#include <QTreeView>

// The overview tree's view: draws dotted tree lines and boxed expand
// buttons (also for the root level), whatever the widget style draws.
class TUebersichtView : public QTreeView {
    Q_OBJECT
public:
    explicit TUebersichtView(QWidget* parent = nullptr);

    // Type-ahead: the letters typed in quick succession name the next node
    // (from the current one on, ignoring case) in the whole tree, collapsed
    // forms and their copies included; it is opened and selected. The same
    // letter again goes on to the next node with that first letter.
    void keyboardSearch(const QString& search) override;

signals:
    // The user asks to open what is selected: a double click anywhere in
    // the view (on a node or on empty space), or Return on a node.
    void openRequested();

protected:
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_typed;
    QElapsedTimer m_lastKey;
};
