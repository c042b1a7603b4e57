#pragma once
#include "dialogservice.h"
#include "exception.h"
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
// The text that refuses a number outside the range min..max (the bounds as
// they are to be read).
QString OutOfRangeText(const QString& min, const QString& max);
// Error dialog with the details area behind "Details...".
void ShowErrorDetails(const QString& text, const QString& details);

// The application title ("NVX-Blattwerk" once set by start-up; the
// application name before).
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// A failure shown with the details behind "Details...": the German text,
// and the words of the part that refused (a database's error numbers and
// message) as details.
class EDetailedError : public Exception {
public:
    EDetailedError(QString message, QString details) : Exception(std::move(message)), m_details(std::move(details)) { }
    const QString& details() const noexcept { return m_details; }

private:
    QString m_details;
};

// The default error box: error icon, the application title as caption, the
// message with a "." appended when its last character sorts after "."; an
// EDetailedError in the error box with details.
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
