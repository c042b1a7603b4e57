// Placeholder until the real details dialog lands.
#include "messages.h"

namespace nvx {

// A responder gets the text and details separately, along with both button captions. Without a
// responder, a plain error box shows them together with only OK.
void ShowErrorDetails(const QString& text, const QString& details)
{
    DialogRequest req;
    req.type = TMsgDlgType::mtError;
    req.caption = StandardCaption(TMsgDlgType::mtError);
    req.text = text;
    req.details = details;
    req.buttons = {ButtonCaption(TMsgDlgBtn::mbOK), QStringLiteral("Details...")};
    if (DialogService::responder()) {
        DialogService::responder()->respond(req);
        return;
    }
    // Each CR becomes one line break when shown, so a blank line separates the details from the
    // text.
    DialogService::showMessage(TMsgDlgType::mtError, req.caption, text + "\r\r" + details, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
}

} // namespace nvx
