/*
 * Builds the formula editor dialog: a field list above a text box in a vertical splitter, with
 * buttons to take or drop the result. A field name travels from TFormelFieldList as a drag under a
 * MIME type of its own; TFormelMemo recognises that type, asks the dialog through OnDragOver
 * whether to accept and calls OnDragDrop on the drop. Double click and drop both end in
 * InsertReference, which writes the selected item's reference at the caret. Execute fills list and
 * text, runs the dialog and hands the text back with CR LF line ends.
 */
#include "frmeditformel.h"
#include "support/dialogservice.h"
#include "support/widgets/nvxbitbtn.h"
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
// The drag format of a field name from the editor's list.
const char* const kFieldMime = "application/x-blattwerk-feldname";
} // namespace

TFormelFieldList::TFormelFieldList(QWidget* parent) : QListWidget(parent)
{
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

QMimeData* TFormelFieldList::mimeData(const QList<QListWidgetItem*>& items) const
{
    auto* data = new QMimeData;
    // Only the first item's text goes into the drag; the drop takes the field from the list's
    // selection through Reference, so the data chiefly marks the drag as a field drag.
    data->setData(QString::fromLatin1(kFieldMime), items.isEmpty() ? QByteArray() : items.first()->text().toUtf8());
    return data;
}

Qt::DropActions TFormelFieldList::supportedDropActions() const
{
    // Also what a drag from the list offers.
    return Qt::CopyAction;
}

TFormelMemo::TFormelMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setAcceptDrops(true);
    // Drops reach a QPlainTextEdit through its viewport, so the viewport must accept them as well.
    viewport()->setAcceptDrops(true);
}

bool TFormelMemo::fieldDrag(QDragMoveEvent* event)
{
    // A drag of any other format returns false, so the text's own handling of it stays as it is.
    if (!OnDragOver || !event->mimeData()->hasFormat(QString::fromLatin1(kFieldMime)))
        return false;
    // Returning true after accepting or ignoring keeps the base class from overriding the
    // decision.
    if (OnDragOver(event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
    return true;
}

void TFormelMemo::dragEnterEvent(QDragEnterEvent* event)
{
    // QDragEnterEvent derives from QDragMoveEvent, so one fieldDrag serves both events.
    if (!fieldDrag(event))
        QPlainTextEdit::dragEnterEvent(event);
}

void TFormelMemo::dragMoveEvent(QDragMoveEvent* event)
{
    if (!fieldDrag(event))
        QPlainTextEdit::dragMoveEvent(event);
}

void TFormelMemo::dropEvent(QDropEvent* event)
{
    if (OnDragDrop && event->mimeData()->hasFormat(QString::fromLatin1(kFieldMime))) {
        // The reference goes where the caret is; the drop point does not move it.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        OnDragDrop();
        return;
    }
    QPlainTextEdit::dropEvent(event);
}

TfrmEditFormel::TfrmEditFormel(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmEditFormel"));
    setWindowTitle(QStringLiteral("Formel bearbeiten"));
    resize(600, 352);

    auto* top = new QWidget;
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    lblFields = new QLabel(QStringLiteral("verfügbare Felder:"));
    lbxFields = new TFormelFieldList;
    lbxFields->setObjectName(QStringLiteral("lbxFields"));
    lblFields->setBuddy(lbxFields);
    topLayout->addWidget(lblFields);
    topLayout->addWidget(lbxFields);
    top->setMinimumHeight(100);

    Memo = new TFormelMemo;
    Memo->setObjectName(QStringLiteral("Memo"));
    // The MIME data is not passed on: acceptance depends only on the source and the selected
    // field.
    Memo->OnDragOver = [this](const QMimeData*, QObject* source) { return MemoDragOver(source); };
    Memo->OnDragDrop = [this] { MemoDragDrop(); };

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->setHandleWidth(2);
    splitter->addWidget(top);
    splitter->addWidget(Memo);
    splitter->setChildrenCollapsible(false);
    splitter->setSizes({153, 150});

    btnOk = new nvx::TNVXBitBtn(nvx::TButtonType::btnUebernehmen, QStringLiteral("Übernehmen"));
    btnCancel = new nvx::TNVXBitBtn(nvx::TButtonType::btnAbbrechen, QStringLiteral("Abbrechen"));
    // Neither button becomes the default button by taking the focus.
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* pnlBtns = new QHBoxLayout;
    pnlBtns->addStretch(1);
    pnlBtns->addWidget(btnOk);
    pnlBtns->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(pnlBtns);

    connect(lbxFields, &QListWidget::itemDoubleClicked, this, [this] { lbxFieldsDblClick(); });
}

QString TfrmEditFormel::Reference() const
{
    const QList<QListWidgetItem*> selected = lbxFields->selectedItems();
    if (selected.isEmpty())
        return QString();
    return QLatin1Char('<') + selected.first()->text() + QLatin1Char('>');
}

void TfrmEditFormel::InsertReference()
{
    // Inserting through the copy textCursor returns still edits the text's document and replaces a
    // selection in it.
    Memo->textCursor().insertText(Reference());
    Memo->setFocus();
}

void TfrmEditFormel::lbxFieldsDblClick()
{
    InsertReference();
}

bool TfrmEditFormel::MemoDragOver(QObject* source) const
{
    auto* list = qobject_cast<QListWidget*>(source);
    // Only a QListWidget in this same dialog, and only while an item is selected, so a drag from
    // another editor's list is refused.
    return list && list->window() == this && !Reference().isEmpty();
}

void TfrmEditFormel::MemoDragDrop()
{
    InsertReference();
}

bool TfrmEditFormel::Execute(QWidget* owner, const QStringList& fieldNames, QString& formula)
{
    TfrmEditFormel dlg(owner);
    dlg.lbxFields->addItems(fieldNames);
    // The text keeps its line breaks as CR LF, as it is stored.
    dlg.Memo->setPlainText(QString(formula).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The caret starts at the end, so a double click before any click into the text appends the
    // reference.
    dlg.Memo->moveCursor(QTextCursor::End);
    // Any result but Accepted returns false and leaves formula unchanged.
    if (nvx::DialogService::execDialog(&dlg) != QDialog::Accepted)
        return false;
    // Every line feed becomes CR LF again: "a\nb" comes back as "a\r\nb".
    formula = dlg.Memo->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return true;
}
