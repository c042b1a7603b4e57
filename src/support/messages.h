#pragma once
#include "dialogservice.h"
#include <QString>
#include <exception>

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

// The application title ("NVX-Blattwerk" once set by start-up; the
// application name before).
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// The default error box: error icon, the application title as caption, the
// message with a "." appended when its last character sorts after ".".
void ShowException(const std::exception& e);
void ShowExceptionMessage(const QString& message);
QString DefaultErrorText(const QString& message);

// Runs f and reports an exception in the default error box; returns whether
// f finished without one.
template <typename F>
bool HandleExceptions(F&& f)
{
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        ShowException(e);
        return false;
    }
}

} // namespace nvx
