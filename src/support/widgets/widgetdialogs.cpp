/*
 * Implements the dialog backend with Qt widgets. A message box gets one button per requested
 * answer, each tagged with its modal result, and it falls back to the cancel result when it is
 * closed without a click. Window requests go to an installed responder when one exists, and
 * otherwise run modally. The file and font dialogs adjust what they are given and what they
 * return. The update progress form is shown for exactly as long as its holder object lives.
 */
#include "widgetdialogs.h"
#include "errordetailsdialog.h"
#include "formprogressbar.h"
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProgressBar>
#include <QPushButton>

namespace nvx {

namespace {

// mtCustom gets no icon, and so does any value outside the named cases, through the final return.
QMessageBox::Icon iconOf(TMsgDlgType t)
{
    switch (t) {
    case TMsgDlgType::mtWarning:
        return QMessageBox::Warning;
    case TMsgDlgType::mtError:
        return QMessageBox::Critical;
    case TMsgDlgType::mtInformation:
        return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation:
        return QMessageBox::Question;
    case TMsgDlgType::mtCustom:
        return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

// The system message box, which also closes with Escape and its close box
// when no button stands for that answer (a Yes/No question whose closing
// means Cancel): the box then ends without a clicked button.
class TMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    // Without an escape button, Escape rejects the box with no clicked button, so showMessage
    // returns its cancelResult.
    void keyPressEvent(QKeyEvent* e) override
    {
        if (!escapeButton() && e->matches(QKeySequence::Cancel)) {
            reject();
            return;
        }
        QMessageBox::keyPressEvent(e);
    }
    // Handing the event to QDialog lets the close box end the box without a clicked button when no
    // escape button is set.
    void closeEvent(QCloseEvent* e) override
    {
        if (!escapeButton()) {
            QDialog::closeEvent(e);
            return;
        }
        QMessageBox::closeEvent(e);
    }
};

// The application's main window, owner of the progress window.
QWidget* applicationMainWindow()
{
    // Gives the first top-level QMainWindow, or nullptr when there is none, in which case the
    // progress form gets no owner.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w))
            return w;
    return nullptr;
}

void processPendingMessages()
{
    // User input is left queued, so clicks and keys wait while the progress form repaints.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Shows the form at 0 of steps on construction and closes it in the destructor; each step() call
// advances the bar by one.
class TUpdateProgress : public ProgressDisplay {
public:
    TUpdateProgress(const QString& databaseName, int steps) : m_form(applicationMainWindow())
    {
        m_form.SetInfo(databaseName);
        m_form.ProgressBar->setRange(0, steps);
        m_form.ProgressBar->setValue(0);
        m_form.show();
        // Flushes pending events so the form appears before the caller starts its long work.
        processPendingMessages();
    }
    ~TUpdateProgress() override
    {
        m_form.close();
        processPendingMessages();
    }
    void step() override { m_form.ProgressBar->setValue(m_form.ProgressBar->value() + 1); }

private:
    TFormProgressBar m_form;
};

} // namespace

// Buttons are added in enum order from 0 to mbHelp. For example, with Yes and No and a
// cancelResult of mrCancel, no button matches, so Escape or the close box returns mrCancel.
int TWidgetDialogs::showMessage(const DialogRequest& request, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton,
                                int cancelResult)
{
    TMessageBox box(iconOf(request.type), request.caption, MessageDisplayText(request.text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    QAbstractButton* escape = nullptr;
    for (int i = 0; i <= int(TMsgDlgBtn::mbHelp); ++i) {
        const auto b = TMsgDlgBtn(i);
        if (!buttons.contains(b))
            continue;
        // Every button uses ActionRole, and its modal result is stored as a property; that
        // property, not the role, decides the return value.
        QPushButton* pb = box.addButton(ButtonCaption(b), QMessageBox::ActionRole);
        pb->setProperty("modalResult", ModalResultOf(b));
        if (b == defaultButton)
            box.setDefaultButton(pb);
        // The last button whose result equals cancelResult becomes the escape button.
        if (ModalResultOf(b) == cancelResult)
            escape = pb;
    }
    // Stays null when nothing matched, which switches on TMessageBox's own handling of Escape and
    // the close box.
    box.setEscapeButton(escape);
    box.exec();
    if (QAbstractButton* clicked = box.clickedButton())
        return clicked->property("modalResult").toInt();
    return cancelResult;
}

// The caption falls back to the dialog's title, so a responder always sees a name for the window.
int DialogService::execDialog(QDialog* dialog, DialogRequest request)
{
    request.kind = DialogRequest::Window;
    request.dialog = dialog;
    if (request.caption.isEmpty())
        request.caption = dialog->windowTitle();
    if (DialogResponder* r = responder())
        return r->respond(request).result;
    return dialog->exec();
}

QString TWidgetDialogs::askFileName(const DialogRequest& request, QWidget* parent)
{
    // Never the program's working folder: a bare name lies in the home folder.
    const QString proposed = QDir::isAbsolutePath(request.proposedFile) ? request.proposedFile
                                                                        : QDir::home().filePath(request.proposedFile);
    QFileDialog dlg(parent, request.caption, proposed, QtFileFilter(request.filter));
    const bool open = request.kind == DialogRequest::OpenFile;
    dlg.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dlg.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Runs in save mode, so a new name can be typed, but without an overwrite question and with
    // "Auswählen" on the accept button.
    if (request.kind == DialogRequest::OpenOrNewFile) {
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
        dlg.setLabelText(QFileDialog::Accept, QStringLiteral("Auswählen"));
    }
    dlg.setDefaultSuffix(request.defaultSuffix);
    // The dialog starts in the proposed path. A name is preselected only when one was given and it
    // is not a folder: "Daten" becomes the home path plus "Daten".
    if (!request.proposedFile.isEmpty() && !QFileInfo(proposed).isDir())
        dlg.selectFile(proposed);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first();
}

std::optional<QFont> TWidgetDialogs::getFont(QWidget* parent, const QFont& initial, const QString& caption)
{
    QFontDialog dlg(initial, parent);
    if (!caption.isEmpty())
        dlg.setWindowTitle(caption);
    // A face that is not installed is shown as some other family; OK on it
    // is no choice of that family, and the face asked for stays.
    const QString shown = dlg.currentFont().family();
    // The family is read before exec because that is the substitute the dialog shows for the
    // requested face.
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    QFont f = dlg.selectedFont();
    // If "Foo" is not installed and the dialog shows "Bar", accepting with Bar still chosen
    // restores "Foo"; the size and style the user picked are kept.
    if (f.family() == shown)
        f.setFamilies(initial.families());
    return f;
}

bool TWidgetDialogs::execPrintDialog(QPrinter* printer, QWidget* parent, int pageCount)
{
    QPrintDialog dlg(printer, parent);
    // A page range is offered only for a positive pageCount, and it is then limited to 1 through
    // pageCount.
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, pageCount > 0);
    if (pageCount > 0)
        dlg.setMinMax(1, pageCount);
    return dlg.exec() == QDialog::Accepted;
}

void TWidgetDialogs::showErrorDetails(const QString& text, const QString& details)
{
    ShowErrorDetailsWindow(text, details);
}

std::unique_ptr<ProgressDisplay> TWidgetDialogs::showUpdateProgress(const QString& databaseName, int steps)
{
    return std::make_unique<TUpdateProgress>(databaseName, steps);
}

} // namespace nvx
