#include "dialogservice.h"
#include "application.h"
#include <QDialog>
#include <QFileDialog>
#include <QRegularExpression>
#include <QCloseEvent>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>

namespace nvx {

namespace {

DialogResponder* g_responder = nullptr;

constexpr TMsgDlgBtn kAllButtons[] = {
    TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel,
    TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbRetry, TMsgDlgBtn::mbIgnore, TMsgDlgBtn::mbAll,
    TMsgDlgBtn::mbNoToAll, TMsgDlgBtn::mbYesToAll, TMsgDlgBtn::mbHelp};

QMessageBox::Icon iconOf(TMsgDlgType t)
{
    switch (t) {
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtInformation: return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
    case TMsgDlgType::mtCustom: return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

// Result when the box is closed without a button: the cancel button's.
int cancelButtonResult(TMsgDlgButtons buttons)
{
    if (buttons.contains(TMsgDlgBtn::mbCancel))
        return mrCancel;
    if (buttons.contains(TMsgDlgBtn::mbNo))
        return mrNo;
    if (buttons.contains(TMsgDlgBtn::mbOK))
        return mrOk;
    return mrCancel;
}

// The system message box, which also closes with Escape and its close box
// when no button stands for that answer (a Yes/No question whose closing
// means Cancel): the box then ends without a clicked button.
class TMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (!escapeButton() && e->matches(QKeySequence::Cancel)) {
            reject();
            return;
        }
        QMessageBox::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override
    {
        if (!escapeButton()) {
            QDialog::closeEvent(e);
            return;
        }
        QMessageBox::closeEvent(e);
    }
};

} // namespace

QString QtFileFilter(const QString& filter)
{
    if (!filter.contains('|'))
        return filter;
    static const QRegularExpression shownPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    const QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString pats = parts[i + 1];
        pats.replace(';', ' ');
        pats = pats.simplified();
        if (pats == "*.*")
            pats = "*";
        // Qt adds the patterns to the text itself: a text that shows them
        // already ("Datenbanken (*.gdb; *.fdb)") would list them twice.
        QString text = parts[i];
        text.remove(shownPatterns);
        out << QStringLiteral("%1 (%2)").arg(text, pats);
    }
    return out.join(";;");
}

int ModalResultOf(TMsgDlgBtn b)
{
    static const int results[] = {mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrAll, mrNoToAll, mrYesToAll, 0};
    return results[int(b)];
}

QString ButtonCaption(TMsgDlgBtn b)
{
    static const char* const captions[] = {"&Ja", "&Nein", "OK", "Abbrechen", "&Abbrechen", "&Wiederholen",
                                           "&Ignorieren", "&Alle", "&Alle Nein", "A&lle Ja", "&Hilfe"};
    return QString::fromUtf8(captions[int(b)]);
}

QString StandardCaption(TMsgDlgType t)
{
    switch (t) {
    case TMsgDlgType::mtWarning: return QStringLiteral("Warnung");
    case TMsgDlgType::mtError: return QStringLiteral("Fehler");
    case TMsgDlgType::mtInformation: return QStringLiteral("Informationen");
    case TMsgDlgType::mtConfirmation: return QStringLiteral("Bestätigen");
    case TMsgDlgType::mtCustom: return TApplication::Title();
    }
    return {};
}

QString StripAccelerators(QString text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&')
                out += '&', ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

QString MessageDisplayText(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

void DialogService::setResponder(DialogResponder* responder)
{
    g_responder = responder;
}

DialogResponder* DialogService::responder()
{
    return g_responder;
}

int DialogService::showMessage(TMsgDlgType type, const QString& caption, const QString& text,
                               TMsgDlgButtons buttons, TMsgDlgBtn defaultButton, std::optional<int> closeResult)
{
    DialogRequest req;
    req.kind = DialogRequest::Message;
    req.type = type;
    req.caption = caption;
    req.text = text;
    for (TMsgDlgBtn b : kAllButtons)
        if (buttons.contains(b))
            req.buttons << ButtonCaption(b);
    if (g_responder)
        return g_responder->respond(req).result;

    TMessageBox box(iconOf(type), caption, MessageDisplayText(text), QMessageBox::NoButton, QApplication::activeWindow());
    QAbstractButton* escape = nullptr;
    const int cancelResult = closeResult.value_or(cancelButtonResult(buttons));
    for (TMsgDlgBtn b : kAllButtons) {
        if (!buttons.contains(b))
            continue;
        QPushButton* pb = box.addButton(ButtonCaption(b), QMessageBox::ActionRole);
        pb->setProperty("modalResult", ModalResultOf(b));
        if (b == defaultButton)
            box.setDefaultButton(pb);
        if (ModalResultOf(b) == cancelResult)
            escape = pb;
    }
    box.setEscapeButton(escape);
    box.exec();
    if (QAbstractButton* clicked = box.clickedButton())
        return clicked->property("modalResult").toInt();
    return cancelResult;
}

int DialogService::execDialog(QDialog* dialog, DialogRequest request)
{
    request.kind = DialogRequest::Window;
    request.dialog = dialog;
    if (request.caption.isEmpty())
        request.caption = dialog->windowTitle();
    if (g_responder)
        return g_responder->respond(request).result;
    return dialog->exec();
}

namespace {

QString askFileName(DialogRequest::Kind kind, QWidget* parent, const QString& caption, const QString& proposedFile,
                    const QString& filter, const QString& defaultSuffix)
{
    DialogRequest req;
    req.kind = kind;
    req.caption = caption;
    req.proposedFile = proposedFile;
    req.filter = filter;
    req.defaultSuffix = defaultSuffix;
    if (g_responder)
        return g_responder->respond(req).fileName;
    QFileDialog dlg(parent, caption, proposedFile, QtFileFilter(filter));
    const bool open = kind == DialogRequest::OpenFile;
    dlg.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dlg.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (kind == DialogRequest::OpenOrNewFile) {
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
        dlg.setLabelText(QFileDialog::Accept, QStringLiteral("Auswählen"));
    }
    dlg.setDefaultSuffix(defaultSuffix);
    if (!proposedFile.isEmpty())
        dlg.selectFile(proposedFile);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first();
}

} // namespace

QString DialogService::getOpenFileName(QWidget* parent, const QString& caption, const QString& proposedFile,
                                       const QString& filter, const QString& defaultSuffix)
{
    return askFileName(DialogRequest::OpenFile, parent, caption, proposedFile, filter, defaultSuffix);
}

QString DialogService::getSaveFileName(QWidget* parent, const QString& caption, const QString& proposedFile,
                                       const QString& filter, const QString& defaultSuffix)
{
    return askFileName(DialogRequest::SaveFile, parent, caption, proposedFile, filter, defaultSuffix);
}

QString DialogService::getOpenOrNewFileName(QWidget* parent, const QString& caption, const QString& proposedFile,
                                            const QString& filter, const QString& defaultSuffix)
{
    return askFileName(DialogRequest::OpenOrNewFile, parent, caption, proposedFile, filter, defaultSuffix);
}

std::optional<QFont> DialogService::getFont(QWidget* parent, const QFont& initial, const QString& caption)
{
    DialogRequest req;
    req.kind = DialogRequest::Font;
    req.caption = caption;
    req.font = initial;
    if (g_responder) {
        DialogAnswer a = g_responder->respond(req);
        if (a.result == 0)
            return std::nullopt;
        return a.font;
    }
    bool ok = false;
    QFont f = QFontDialog::getFont(&ok, initial, parent, caption);
    if (!ok)
        return std::nullopt;
    return f;
}

bool DialogService::execPrintDialog(QPrinter* printer, QWidget* parent)
{
    DialogRequest req;
    req.kind = DialogRequest::Print;
    req.caption = QStringLiteral("Drucken");
    req.printer = printer;
    if (g_responder)
        return g_responder->respond(req).result != 0;
    QPrintDialog dlg(printer, parent);
    return dlg.exec() == QDialog::Accepted;
}

} // namespace nvx
