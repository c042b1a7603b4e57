#pragma once
#include <QDialog>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStringList>
#include <functional>

class QMimeData;

class QLabel;
namespace nvx {
class TNVXBitBtn;
}

// The list of field names of the formula editor: an item dragged from it
// carries the item's text, and it is only ever copied (a drag with Shift
// must not take the field out of the list).
class TFormelFieldList : public QListWidget {
    Q_OBJECT
public:
    explicit TFormelFieldList(QWidget* parent = nullptr);

protected:
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    Qt::DropActions supportedDropActions() const override;
};

// The formula text: it takes a field dragged from the editor's own list and
// inserts its reference at the caret, not at the drop point.
class TFormelMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TFormelMemo(QWidget* parent = nullptr);

    // Accepts a drag that comes from this editor's field list while a
    // reference is to be had.
    std::function<bool(const QMimeData*, QObject* source)> OnDragOver;
    std::function<void()> OnDragDrop;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // A field dragged from the list: accepted or refused by OnDragOver
    // (true); false for any other drag, which the text handles itself.
    bool fieldDrag(QDragMoveEvent* event);
};

// The small editor of a computed field's formula: references to other
// fields ("<Name>") are inserted from the field list by double click or by
// dragging onto the text.
class TfrmEditFormel : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEditFormel(QWidget* owner = nullptr);

    // The reference of the selected field ("<Betrag>"), empty without one.
    QString Reference() const;
    // Replaces the text's selection (or inserts at the caret) with the
    // reference and gives the text the focus.
    void InsertReference();

    void lbxFieldsDblClick();
    bool MemoDragOver(QObject* source) const;
    void MemoDragDrop();

    // Runs the editor over the field names with the formula; true and the
    // new formula in formula when it is closed with "Übernehmen".
    static bool Execute(QWidget* owner, const QStringList& fieldNames, QString& formula);

    QLabel* lblFields;
    TFormelFieldList* lbxFields;
    TFormelMemo* Memo;
    nvx::TNVXBitBtn* btnOk;
    nvx::TNVXBitBtn* btnCancel;
};
