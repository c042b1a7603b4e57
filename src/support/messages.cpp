/*
 * Turns the dialog service into the program's message boxes. Each function picks a caption, which
 * is either the standard one for its dialog type or the application title. It then hands type,
 * text and buttons to DialogService::showMessage and reads Yes, No or Cancel back where it asks.
 * ShowException sends an EDetailedError to the details dialog and any other exception to a plain
 * error box. The application title is shared state set through SetApplicationTitle.
 */
#include "messages.h"
#include "exception.h"
#include <QCoreApplication>
#include <QTextStream>

namespace nvx {

QString OutOfRangeText(const QString& min, const QString& max)
{
    return QStringLiteral("Der eingegebene Wert liegt nicht im vorbestimmten Werteberech. "
                          "Geben Sie einen Wert im Bereich von %1 bis %2 ein.")
        .arg(min, max);
}

void ShowInformation(const QString& text)
{
    ShowInformationCaption(StandardCaption(TMsgDlgType::mtInformation), text);
}

void ShowInformationCaption(const QString& caption, const QString& text)
{
    DialogService::showMessage(TMsgDlgType::mtInformation, caption, text, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
}

void ShowError(const QString& text)
{
    ShowErrorCaption(StandardCaption(TMsgDlgType::mtError), text);
}

void ShowErrorCaption(const QString& caption, const QString& text)
{
    DialogService::showMessage(TMsgDlgType::mtError, caption, text, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
}

bool AskYesNo(const QString& text)
{
    return DialogService::showMessage(TMsgDlgType::mtConfirmation, StandardCaption(TMsgDlgType::mtConfirmation), text,
                                      {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, TMsgDlgBtn::mbYes)
        == mrYes;
}

int AskYesNoCancel(const QString& text, bool withCancel)
{
    TMsgDlgButtons buttons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
    if (withCancel)
        buttons << TMsgDlgBtn::mbCancel;
    // Escape and the close box answer Cancel, with or without its button.
    const int r = DialogService::showMessage(TMsgDlgType::mtConfirmation, StandardCaption(TMsgDlgType::mtConfirmation),
                                             text, buttons, TMsgDlgBtn::mbYes, mrCancel);
    // Any result besides Yes and No is folded into mrCancel, so callers only ever see these three
    // values.
    return (r == mrYes || r == mrNo) ? r : mrCancel;
}

void ShowErrorDetails(const QString& text, const QString& details)
{
    // With a backend the details dialog is shown, and nothing below runs.
    if (DialogBackend* backend = DialogService::backend()) {
        backend->showErrorDetails(text, details);
        return;
    }
    // No windows: the responder (or the error stream) gets text and details.
    DialogRequest req;
    req.kind = DialogRequest::Message;
    req.type = TMsgDlgType::mtError;
    req.caption = StandardCaption(TMsgDlgType::mtError);
    req.text = text;
    req.details = details;
    req.buttons << ButtonCaption(TMsgDlgBtn::mbOK);
    if (DialogResponder* responder = DialogService::responder()) {
        responder->respond(req);
        return;
    }
    QTextStream(stderr) << MessageDisplayText(text) << Qt::endl << MessageDisplayText(details) << Qt::endl;
}

namespace {
QString g_title;
} // namespace

QString ApplicationTitle()
{
    // An empty title means unset, so the application name stands in.
    if (g_title.isEmpty())
        return QCoreApplication::applicationName();
    return g_title;
}

void SetApplicationTitle(const QString& title)
{
    g_title = title;
}

QString DefaultErrorText(const QString& message)
{
    // Compares code units: a message ending in a letter or digit, e.g. "Datei fehlt", gets "Datei
    // fehlt."; one ending in ".", "!" or ")" stays as it is.
    if (!message.isEmpty() && message.back() > QChar('.'))
        return message + '.';
    return message;
}

void ShowExceptionMessage(const QString& message)
{
    ShowErrorCaption(ApplicationTitle(), DefaultErrorText(message));
}

void ShowException(const std::exception& e)
{
    // The details stay apart for the details area; only the message gets the full stop.
    if (const auto* detailed = dynamic_cast<const EDetailedError*>(&e)) {
        ShowErrorDetails(DefaultErrorText(detailed->message()), detailed->details());
        return;
    }
    ShowExceptionMessage(ExceptionMessage(e));
}

} // namespace nvx
