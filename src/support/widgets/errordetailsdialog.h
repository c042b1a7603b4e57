#pragma once
#include "messagedialog.h"
#include <QPlainTextEdit>

namespace nvx {

// The details area of the error dialog with details: hidden until the
// "Details..." button (the former Cancel button) shows it; read-only,
// skipped by Tab, in the dialog's colour. It also gives the dialog its
// Ctrl+C text, which includes the details.
class TMMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    // Builds the area on form, sizes it by the details and turns the
    // form's Cancel button into the details button.
    TMMemo(TMessageForm* form, const QString& details);

    // Shows or hides the area, growing or shrinking the dialog by its height + 5.
    void btnDetailClick();
    // Ctrl+C (Ctrl alone held) beeps and copies GetFormText(); true when handled.
    bool CustomKeyDown(QKeyEvent* e);
    void WriteToClipBoard(const QString& text);
    QString GetFormText() const;

    QString details() const { return m_details; }
    QPushButton* detailButton() const { return m_button; }

    static constexpr int MaxWidth = 500;
    static constexpr int MaxHeight = 200;

private:
    TMessageForm* m_form;
    QString m_details;
    QPushButton* m_button = nullptr;
};

// The error dialog with details: an error message dialog with OK and
// "Details..." and the details area below.
class TErrorDetailsForm : public TMessageForm {
    Q_OBJECT
public:
    TErrorDetailsForm(const QString& text, const QString& details, QWidget* parent = nullptr);
    TMMemo* memo() const { return m_memo; }
    QString GetFormText() const override;

protected:
    bool previewKey(QKeyEvent* e) override;

private:
    TMMemo* m_memo = nullptr;
};

// The error details window run through the dialog service (ShowErrorDetails
// of the dialog service's windows).
void ShowErrorDetailsWindow(const QString& text, const QString& details);

} // namespace nvx
