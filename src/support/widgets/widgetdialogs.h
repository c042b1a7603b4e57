#pragma once
// The windows of the dialog service: Qt's message box, file, font and print
// dialogs, the error details window and the progress window of a schema
// update.

#include "support/dialogservice.h"

namespace nvx {

class TWidgetDialogs : public DialogBackend {
public:
    int showMessage(const DialogRequest& request, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton,
                    int cancelResult) override;
    QString askFileName(const DialogRequest& request, QWidget* parent) override;
    std::optional<QFont> getFont(QWidget* parent, const QFont& initial, const QString& caption) override;
    bool execPrintDialog(QPrinter* printer, QWidget* parent, int pageCount) override;
    void showErrorDetails(const QString& text, const QString& details) override;
    std::unique_ptr<ProgressDisplay> showUpdateProgress(const QString& databaseName, int steps) override;
};

} // namespace nvx
