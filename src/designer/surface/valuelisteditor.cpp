/*
 * Edits one value per row in a two-column grid. SetRows builds caption items that can't be edited,
 * each holding its key in UserRole, beside editable value items. The delegate opens a line edit, a
 * combo box or a line edit with a button on a value cell, and tags it with its row. Each keystroke
 * goes through editorTextChanged into the item, and the item's itemChanged signal raises
 * OnStringsChange. closeEditor decides whether an editor may close: Escape restores the value the
 * editor was last filled with by the program, and any other close runs OnValidate, keeping the
 * editor open when it throws. m_settingText lets setEditorData tell typed text echoed back from a
 * value set by the program.
 */
#include "valuelisteditor.h"
#include "support/widgets/application.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

namespace {

// The row an editor was created for, stored on the editor itself so closeEditor can find the row
// from the widget alone.
const char* const kRowProperty = "blwRow";
// Set while the user has typed into the editor since it was opened or last
// filled by the program: leaving a cell checks it only then.
const char* const kEditedProperty = "blwEdited";
// The value the editor started from; Escape goes back to it.
const char* const kOriginalProperty = "blwOriginal";

// The line edit to read or write in an editor: the editor itself, or the child line edit of the
// ellipsis box; nullptr for a null editor and for any combo box, so callers handle combos through
// the combo's own API first.
QLineEdit* lineEditOf(QWidget* editor)
{
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        return edit;
    if (qobject_cast<QComboBox*>(editor))
        return nullptr;
    return editor ? editor->findChild<QLineEdit*>() : nullptr;
}

} // namespace

TValueListEditor::TValueListEditor(QWidget* parent) : QTableWidget(parent)
{
    setColumnCount(2);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(true);
    // Starting width of the captions; FitCaptions replaces it with the width of the longest
    // caption.
    setColumnWidth(0, 86);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    // Tab leaves the grid instead of moving from cell to cell.
    setTabKeyNavigation(false);
    // Only the value column gets this delegate; caption items are merely enabled, not editable, so
    // they never open an editor.
    setItemDelegateForColumn(1, new TValueListDelegate(this));
    // Fires for value items both when typing is written through editorTextChanged and when
    // SetValues changes a value; SetRows blocks signals, so building the rows reports nothing.
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == 1 && OnStringsChange)
            OnStringsChange();
    });
}

// m_rows and the table rows share one index, which RowOfKey, Prop and the row captured by each
// editor rely on.
void TValueListEditor::SetRows(const std::vector<TItemProp>& rows)
{
    m_rows = rows;
    // Keeps itemChanged, and so OnStringsChange, quiet while the empty value items are put in.
    const QSignalBlocker block(this);
    setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        auto* key = new QTableWidgetItem(rows[std::size_t(r)].caption);
        key->setFlags(Qt::ItemIsEnabled);
        key->setData(Qt::UserRole, rows[std::size_t(r)].key);
        setItem(r, 0, key);
        auto* value = new QTableWidgetItem;
        value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        setItem(r, 1, value);
    }
    if (!rows.empty())
        setCurrentCell(0, 1);
    fitCaptionColumn();
}

void TValueListEditor::FitCaptions()
{
    m_fitCaptions = true;
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The values take what is left, also less than at the start (a last
    // section stretched by the header keeps at least its first width).
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    fitCaptionColumn();
}

void TValueListEditor::fitCaptionColumn()
{
    // Without FitCaptions the caption column keeps whatever width it has.
    if (!m_fitCaptions)
        return;
    resizeColumnToContents(0);
    // Makes the layout ask for minimumSizeHint again, which depends on the new caption width.
    updateGeometry();
}

void TValueListEditor::changeEvent(QEvent* event)
{
    QTableWidget::changeEvent(event);
    // A new font or style changes how wide the captions are drawn.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitCaptionColumn();
}

QSize TValueListEditor::minimumSizeHint() const
{
    const QSize base = QTableWidget::minimumSizeHint();
    if (!m_fitCaptions)
        return base;
    // The captions, a value of a dozen characters and the vertical scroll bar.
    const int value = std::max(12 * fontMetrics().averageCharWidth(), horizontalHeader()->minimumSectionSize());
    // Example: frame 1, captions 100, value 84, scroll bar 16 gives 2 + 100 + 84 + 16 = 202
    // pixels, unless the base hint is wider.
    const int width = 2 * frameWidth() + columnWidth(0) + value + verticalScrollBar()->sizeHint().width();
    return {std::max(base.width(), width), base.height()};
}

void TValueListEditor::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableWidget::currentChanged(current, previous);
    // A click on a caption moves to the same row's value; the nested currentChanged this triggers
    // has column 1, so it stops there.
    if (current.isValid() && current.column() == 0)
        setCurrentCell(current.row(), 1);
}

void TValueListEditor::focusInEvent(QFocusEvent* event)
{
    // Focus coming from outside (Tab) lands on a value cell: the current row, or row 0 when there
    // is none.
    if (rowCount() > 0 && currentColumn() != 1)
        setCurrentCell(std::max(currentRow(), 0), 1);
    QTableWidget::focusInEvent(event);
}

// Linear search; with duplicate keys the first row wins; -1 when no row has the key.
int TValueListEditor::RowOfKey(const QString& key) const
{
    for (int r = 0; r < int(m_rows.size()); ++r)
        if (m_rows[std::size_t(r)].key == key)
            return r;
    return -1;
}

QString TValueListEditor::Values(const QString& key) const
{
    const int r = RowOfKey(key);
    // An unknown key gives an empty string.
    return r < 0 ? QString() : item(r, 1)->text();
}

void TValueListEditor::SetValues(const QString& key, const QString& value)
{
    const int r = RowOfKey(key);
    // Writing only a different text keeps itemChanged, and so OnStringsChange, to real changes;
    // with an editor open, the view passes the new text on to it through setEditorData.
    if (r >= 0 && item(r, 1)->text() != value)
        item(r, 1)->setText(value);
}

QWidget* TValueListEditor::EditorOf(int row) const
{
    // The editor open on the row's value cell, or nullptr when none is open.
    return indexWidget(model()->index(row, 1));
}

void TValueListEditor::EditRow(int row)
{
    setCurrentCell(row, 1);
    // Opens an editor only when none is open yet, so a second call only moves the current cell.
    if (!EditorOf(row))
        edit(model()->index(row, 1));
}

QString TValueListEditor::EditorText(QWidget* editor)
{
    // Combos are checked first because lineEditOf gives nullptr for them; an editable combo's
    // currentText is its typed text.
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        return combo->currentText();
    if (QLineEdit* edit = lineEditOf(editor))
        return edit->text();
    return QString();
}

void TValueListEditor::editorTextChanged(int row, const QString& text)
{
    // Ignores rows outside the table.
    if (row < 0 || row >= rowCount())
        return;
    if (QWidget* editor = EditorOf(row))
        editor->setProperty(kEditedProperty, true);
    // Equal text needs no write; this also ends the echo when setEditorData pushes the same text
    // back into the editor.
    if (item(row, 1)->text() == text)
        return;
    // The write makes the view call setEditorData for the open editor; the flag keeps that call
    // from resetting the original value and the typed mark.
    m_settingText = true;
    item(row, 1)->setText(text);
    m_settingText = false;
}

void TValueListEditor::editButtonClicked(int row)
{
    // Rows outside m_rows are ignored, and the handler gets the row's key, run inside
    // nvx::HandleExceptions.
    if (OnEditButtonClick && row >= 0 && row < int(m_rows.size()))
        nvx::HandleExceptions([&] { OnEditButtonClick(m_rows[std::size_t(row)].key); });
}

bool TValueListEditor::validateEditor(QWidget* editor, int row)
{
    const QString value = EditorText(editor);
    // Accepts at once when there is no validator or when the editor is not marked as typed into.
    if (!OnValidate || !editor->property(kEditedProperty).toBool())
        return true;
    // Only std::exception counts as a refusal; anything else thrown by OnValidate passes on to the
    // caller.
    try {
        OnValidate(m_rows[std::size_t(row)].key, value);
        return true;
    } catch (const std::exception& e) {
        // Raised while the message is shown so closeEditor ignores the close requests that arrive
        // meanwhile.
        m_validating = true;
        nvx::ShowException(e);
        m_validating = false;
        return false;
    }
}

bool TValueListEditor::ValidateOpenEditor()
{
    // Checks every open editor in row order; the first refused one becomes current and gets the
    // focus. An empty grid, or one with no open editor, passes.
    for (int row = 0; row < rowCount(); ++row)
        if (QWidget* editor = EditorOf(row)) {
            if (!validateEditor(editor, row)) {
                setCurrentCell(row, 1);
                editor->setFocus();
                return false;
            }
        }
    return true;
}

void TValueListEditor::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The message about a refused value takes the focus from the editor,
    // which asks to be closed once more: it stays until its value is
    // decided, and the message is shown once.
    if (m_validating)
        return;
    const int row = editor->property(kRowProperty).toInt();
    if (hint == QAbstractItemDelegate::RevertModelCache && row >= 0 && row < rowCount()) {
        // Escape: the value the cell had before the user typed.
        const QString original = editor->property(kOriginalProperty).toString();
        // The editor is closed first and only then is the item restored, which raises
        // OnStringsChange only when typing had changed the item's text.
        QTableWidget::closeEditor(editor, hint);
        if (item(row, 1)->text() != original)
            item(row, 1)->setText(original);
        return;
    }
    if (row >= 0 && row < int(m_rows.size())) {
        // Validation runs outside code and may show a message; if the editor is destroyed
        // meanwhile, nothing more is done with it.
        const QPointer<QWidget> keep(editor);
        const bool ok = validateEditor(editor, row);
        if (!keep)
            return;
        if (!ok) {
            // The cell stays: back to it once the view has finished moving.
            QTimer::singleShot(0, this, [this, row, keep] {
                setCurrentCell(row, 1);
                if (keep)
                    keep->setFocus();
            });
            // Refocuses now only if the editor can take the focus; the deferred call above also
            // handles the case where it can't.
            if (editor->isVisible())
                editor->setFocus();
            return;
        }
    }
    // Accepted values, and editors whose row lies outside m_rows, close the normal way.
    QTableWidget::closeEditor(editor, hint);
}

// --- editors ------------------------------------------------------------------

TValueListDelegate::TValueListDelegate(TValueListEditor* grid) : QStyledItemDelegate(grid), m_grid(grid) { }

// The row's editStyle chooses the editor. Every editor sends its text changes to editorTextChanged
// with the row captured at creation, and the grid is the connection context, so the connections go
// when the grid does.
QWidget* TValueListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const int row = index.row();
    const TValueListEditor::TItemProp& prop = m_grid->Prop(row);
    QWidget* editor = nullptr;
    if (prop.editStyle == TValueListEditor::esPickList) {
        auto* combo = new QComboBox(parent);
        // A read-only pick list becomes a combo box that can't be edited, so only its entries can
        // be chosen; NoInsert keeps typed text out of the list.
        combo->setEditable(!prop.readOnly);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(prop.pickList);
        connect(combo, &QComboBox::currentTextChanged, m_grid,
                [grid = m_grid, row](const QString& t) { grid->editorTextChanged(row, t); });
        editor = combo;
    } else if (prop.editStyle == TValueListEditor::esEllipsis) {
        auto* box = new QWidget(parent);
        // Paints the box's background so the cell's text doesn't show through around the line
        // edit.
        box->setAutoFillBackground(true);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* edit = new QLineEdit(box);
        edit->setFrame(false);
        edit->setReadOnly(prop.readOnly);
        auto* button = new QToolButton(box);
        button->setObjectName(QStringLiteral("EditButton"));
        button->setText(QStringLiteral("..."));
        // Clicking the button leaves the keyboard focus in the line edit.
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(edit, 1);
        layout->addWidget(button);
        // Focus given to the box, as the view does on opening it, goes on to the line edit.
        box->setFocusProxy(edit);
        connect(edit, &QLineEdit::textChanged, m_grid,
                [grid = m_grid, row](const QString& t) { grid->editorTextChanged(row, t); });
        connect(button, &QToolButton::clicked, m_grid, [grid = m_grid, row] { grid->editButtonClicked(row); });
        editor = box;
    } else {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        edit->setReadOnly(prop.readOnly);
        connect(edit, &QLineEdit::textChanged, m_grid,
                [grid = m_grid, row](const QString& t) { grid->editorTextChanged(row, t); });
        editor = edit;
    }
    editor->setProperty(kRowProperty, row);
    return editor;
}

void TValueListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The item's current text, written by the program or echoed back from typing.
    const QString value = index.data(Qt::DisplayRole).toString();
    // A value set by the program (not typed) is the new starting point.
    if (!m_grid->Typing()) {
        editor->setProperty(kEditedProperty, false);
        editor->setProperty(kOriginalProperty, value);
    }
    // An editor that already shows the value is left as it is, without a setText that would emit
    // textChanged again and move the cursor.
    if (TValueListEditor::EditorText(editor) == value)
        return;
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A combo that isn't editable selects the value's index, which is -1, showing nothing,
        // when the value is not in its list; an editable combo takes any text.
        const int i = combo->findText(value);
        if (combo->isEditable())
            combo->setCurrentText(value);
        else
            combo->setCurrentIndex(i);
    } else if (QLineEdit* edit = lineEditOf(editor)) {
        edit->setText(value);
    }
}

void TValueListDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const QString value = TValueListEditor::EditorText(editor);
    // Typing has already written the text, so committing normally finds it equal and writes
    // nothing, raising no second itemChanged.
    if (model->data(index).toString() != value)
        model->setData(index, value);
}

void TValueListDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex&) const
{
    // The editor covers the cell exactly.
    editor->setGeometry(option.rect);
}
