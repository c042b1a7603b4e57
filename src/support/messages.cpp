#include "messages.h"

namespace nvx {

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
    return (r == mrYes || r == mrNo) ? r : mrCancel;
}

// ShowErrorDetails: errordetailsdialog.cpp

} // namespace nvx
