#pragma once
#include "dialogservice.h"
#include <QString>

namespace nvx {

// The program's message boxes. Texts use a single CR as line break.
void ShowInformation(const QString& text);
void ShowInformationCaption(const QString& caption, const QString& text);
void ShowError(const QString& text);
void ShowErrorCaption(const QString& caption, const QString& text);
bool AskYesNo(const QString& text);
// mrYes, mrNo or mrCancel (closing the box counts as Cancel).
int AskYesNoCancel(const QString& text, bool withCancel = true);
// Error dialog with the details area behind "Details...".
void ShowErrorDetails(const QString& text, const QString& details);

} // namespace nvx
