/*
 * Routes every message box, file, font and print dialog through one place. Each call builds a
 * DialogRequest. A test responder, when set, answers it; otherwise the installed backend shows the
 * real dialog; without either, the call returns what cancelling would. The responder and backend
 * are plain global pointers shared by all calls and not owned here. The helpers alongside map
 * button values to modal results and German captions, and convert file filters to Qt's form.
 */
#include "dialogservice.h"
#include "messages.h"
#include <QRegularExpression>
#include <QTextStream>

namespace nvx {

namespace {

// Not owned here; each call uses whatever is set at that moment.
DialogResponder* g_responder = nullptr;
DialogBackend* g_backend = nullptr;

// Kept in enum order, so requests list button captions in that order whatever order the caller
// gave.
constexpr TMsgDlgBtn kAllButtons[] = {TMsgDlgBtn::mbYes,      TMsgDlgBtn::mbNo,    TMsgDlgBtn::mbOK,
                                      TMsgDlgBtn::mbCancel,   TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbRetry,
                                      TMsgDlgBtn::mbIgnore,   TMsgDlgBtn::mbAll,   TMsgDlgBtn::mbNoToAll,
                                      TMsgDlgBtn::mbYesToAll, TMsgDlgBtn::mbHelp};

// Result when the box is closed without a button: the cancel button's.
int cancelButtonResult(TMsgDlgButtons buttons)
{
    // Cancel wins over No, and No over OK: {Yes, No} closes as No and {OK} as OK. A set with none
    // of the three, such as {Yes, Retry}, still gives mrCancel.
    if (buttons.contains(TMsgDlgBtn::mbCancel))
        return mrCancel;
    if (buttons.contains(TMsgDlgBtn::mbNo))
        return mrNo;
    if (buttons.contains(TMsgDlgBtn::mbOK))
        return mrOk;
    return mrCancel;
}

} // namespace

QString QtFileFilter(const QString& filter)
{
    // A filter without '|' is taken as already in Qt's form.
    if (!filter.contains('|'))
        return filter;
    // Matches a parenthesised group at the end of the text, with its surrounding spaces.
    static const QRegularExpression shownPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    const QStringList parts = filter.split('|');
    QStringList out;
    // Text and patterns come in pairs, and an odd trailing part is ignored. "Datenbanken (*.gdb;
    // *.fdb)|*.gdb;*.fdb|Alle (*.*)|*.*" becomes "Datenbanken (*.gdb *.fdb);;Alle (*)".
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
    static const int results[] = {mrYes,    mrNo,  mrOk,      mrCancel,   mrAbort, mrRetry,
                                  mrIgnore, mrAll, mrNoToAll, mrYesToAll, 0};
    // Indexed by the enum value, so the table must keep the enum's order; mbHelp maps to 0, which
    // is mrNone.
    return results[int(b)];
}

QString ButtonCaption(TMsgDlgBtn b)
{
    // Also in enum order. Cancel is "Abbrechen" without an accelerator, while Abort carries
    // "&Abbrechen".
    static const char* const captions[] = {"&Ja",        "&Nein",        "OK",          "Abbrechen",
                                           "&Abbrechen", "&Wiederholen", "&Ignorieren", "&Alle",
                                           "&Alle Nein", "A&lle Ja",     "&Hilfe"};
    return QString::fromUtf8(captions[int(b)]);
}

QString StandardCaption(TMsgDlgType t)
{
    switch (t) {
    case TMsgDlgType::mtWarning:
        return QStringLiteral("Warnung");
    case TMsgDlgType::mtError:
        return QStringLiteral("Fehler");
    case TMsgDlgType::mtInformation:
        return QStringLiteral("Informationen");
    case TMsgDlgType::mtConfirmation:
        return QStringLiteral("Bestätigen");
    case TMsgDlgType::mtCustom:
        return ApplicationTitle();
    }
    return {};
}

QString StripAccelerators(QString text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A single & is dropped and "&&" keeps one &; a lone & at the end disappears.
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
    // CR LF is replaced first; otherwise its CR and LF would each make a separate break.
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

void DialogService::setBackend(DialogBackend* backend)
{
    g_backend = backend;
}

DialogBackend* DialogService::backend()
{
    return g_backend;
}

int DialogService::showMessage(TMsgDlgType type, const QString& caption, const QString& text, TMsgDlgButtons buttons,
                               TMsgDlgBtn defaultButton, std::optional<int> closeResult)
{
    DialogRequest req;
    req.kind = DialogRequest::Message;
    req.type = type;
    req.caption = caption;
    req.text = text;
    for (TMsgDlgBtn b : kAllButtons)
        if (buttons.contains(b))
            req.buttons << ButtonCaption(b);
    // A responder gets only the request: defaultButton and closeResult never reach it, and its
    // result is returned as it is.
    if (g_responder)
        return g_responder->respond(req).result;

    const int cancelResult = closeResult.value_or(cancelButtonResult(buttons));
    if (g_backend)
        return g_backend->showMessage(req, buttons, defaultButton, cancelResult);
    // No windows: the text goes to the error stream.
    QTextStream(stderr) << caption << ": " << MessageDisplayText(text) << Qt::endl;
    return cancelResult;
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
    // No backend gives an empty name, the same as a cancelled dialog.
    return g_backend ? g_backend->askFileName(req, parent) : QString();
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
        // A responder signals a cancelled font dialog with result 0; any other result takes the
        // font from its answer.
        if (a.result == 0)
            return std::nullopt;
        return a.font;
    }
    if (!g_backend)
        return std::nullopt;
    return g_backend->getFont(parent, initial, caption);
}

bool DialogService::execPrintDialog(QPrinter* printer, QWidget* parent, int pageCount)
{
    DialogRequest req;
    req.kind = DialogRequest::Print;
    req.caption = QStringLiteral("Drucken");
    req.printer = printer;
    req.pageCount = pageCount;
    if (g_responder)
        return g_responder->respond(req).result != 0;
    return g_backend && g_backend->execPrintDialog(printer, parent, pageCount);
}

std::unique_ptr<ProgressDisplay> DialogService::showUpdateProgress(const QString& databaseName, int steps)
{
    // The responder plays no part here; without a backend the caller gets null and has to check
    // for it.
    if (!g_backend)
        return nullptr;
    return g_backend->showUpdateProgress(databaseName, steps);
}

} // namespace nvx
