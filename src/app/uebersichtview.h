#pragma once
#include <QTreeView>

// The overview tree's view: draws dotted tree lines and boxed expand
// buttons (also for the root level), whatever the widget style draws.
class TUebersichtView : public QTreeView {
    Q_OBJECT
public:
    explicit TUebersichtView(QWidget* parent = nullptr);

signals:
    // The user asks to open what is selected: a double click anywhere in
    // the view (on a node or on empty space), or Return on a node.
    void openRequested();

protected:
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
