#pragma once
// A two-column key/value grid: a fixed column of captions and a column of
// values, each row with its own kind of editor (text, drop-down list, text
// with an ellipsis button). Every change of a value is reported at once;
// a value is checked when the user leaves its edited cell, and a refused
// value keeps the cell and its editor. Escape gives the cell back the value
// it had before the user typed.
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <functional>
#include <vector>

class TValueListEditor : public QTableWidget {
    Q_OBJECT
public:
    enum TEditStyle { esSimple, esEllipsis, esPickList };

    struct TItemProp {
        QString key; // the row's name in the program ("Top")
        QString caption; // what the key column shows (" Oben")
        TEditStyle editStyle = esSimple;
        bool readOnly = false;
        QStringList pickList;
    };

    explicit TValueListEditor(QWidget* parent = nullptr);

    // Sets up the rows; the values start empty.
    void SetRows(const std::vector<TItemProp>& rows);
    // From now on the caption column is as wide as its longest caption, also
    // after a change of font, and the grid asks for room for it and some of
    // the values: no caption is cut or scrolled out of sight.
    void FitCaptions();
    QSize minimumSizeHint() const override;
    int RowOfKey(const QString& key) const;
    const TItemProp& Prop(int row) const { return m_rows.at(std::size_t(row)); }
    QString Values(const QString& key) const;
    // Sets a value; raises OnStringsChange when it differs.
    void SetValues(const QString& key, const QString& value);
    // The editor open on a row, or nullptr.
    QWidget* EditorOf(int row) const;
    // Opens the editor of a row's value (makes it the current cell).
    void EditRow(int row);
    // Checks a value the user is typing before the program uses the
    // values (a save); false, with the message shown and the cell focused,
    // when it is refused.
    bool ValidateOpenEditor();
    // The text in an open editor.
    static QString EditorText(QWidget* editor);

    // After every change of a value, also while typing.
    std::function<void()> OnStringsChange;
    // When the user leaves an edited cell: throw to refuse the value (the
    // exception's message is shown and the cell keeps the focus).
    std::function<void(const QString& key, const QString& value)> OnValidate;
    // The ellipsis button of a row.
    std::function<void(const QString& key)> OnEditButtonClick;

    // Called by the editors.
    void editorTextChanged(int row, const QString& text);
    void editButtonClicked(int row);
    // True while a typed text is written into the grid.
    bool Typing() const { return m_settingText; }

protected:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    // Only values are typed: the value column is current whenever the grid
    // has rows, also when it gets the focus or a caption is clicked.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitCaptionColumn();

    bool validateEditor(QWidget* editor, int row);

    std::vector<TItemProp> m_rows;
    bool m_validating = false;
    bool m_settingText = false;
    bool m_fitCaptions = false;
};

// The editors of the value column.
class TValueListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TValueListDelegate(TValueListEditor* grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    TValueListEditor* m_grid;
};
