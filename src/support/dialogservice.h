#pragma once
#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QWidget;
class QPrinter;

namespace nvx {

// Message types and standard buttons of the message dialogs, in their fixed
// order.
enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum class TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };

class TMsgDlgButtons {
public:
    TMsgDlgButtons() = default;
    TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> list)
    {
        for (auto b : list)
            *this << b;
    }
    TMsgDlgButtons& operator<<(TMsgDlgBtn b)
    {
        m_bits |= 1u << int(b);
        return *this;
    }
    void remove(TMsgDlgBtn b) { m_bits &= ~(1u << int(b)); }
    bool contains(TMsgDlgBtn b) const { return m_bits & (1u << int(b)); }
    bool isEmpty() const { return m_bits == 0; }
    bool operator==(const TMsgDlgButtons&) const = default;

private:
    unsigned m_bits = 0;
};

// Modal results.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10
};

int ModalResultOf(TMsgDlgBtn b); // 6, 7, 1, 2, 3, 4, 5, 8, 9, 10, 0
QString ButtonCaption(TMsgDlgBtn b); // "&Ja", "&Nein", "OK", ...
QString StandardCaption(TMsgDlgType t); // "Warnung", "Fehler", ...; custom: application title
QString StripAccelerators(QString text); // "&Ja" -> "Ja", "&&" -> "&"
// A message text as shown: CR LF, a lone CR and a lone LF each break the line once.
QString MessageDisplayText(QString text);

// What a modal window asked of the user. Tests see exactly this.
struct DialogRequest {
    enum Kind { Message, Window, OpenFile, SaveFile, OpenOrNewFile, Font, Print };
    Kind kind = Message;
    TMsgDlgType type = TMsgDlgType::mtInformation;
    QString caption;
    QString text;
    QString details; // ShowErrorDetails
    QStringList buttons; // button captions as shown, accelerators kept
    QDialog* dialog = nullptr; // Window: the dialog to drive
    QString proposedFile; // OpenFile/SaveFile/OpenOrNewFile
    QString filter;
    QString defaultSuffix;
    QFont font; // Font: the initial font
    QPrinter* printer = nullptr; // Print
    int pageCount = 0; // Print: the pages a range may choose from (0: no range)
};

// The answer: the modal result (or QDialog::DialogCode for windows), and
// the chosen file or font.
struct DialogAnswer {
    int result = 0;
    QString fileName;
    QFont font;
};

// Answers in place of the user; set by tests.
class DialogResponder {
public:
    virtual ~DialogResponder() = default;
    virtual DialogAnswer respond(const DialogRequest& request) = 0;
};

// A display of long work, shown while it lives: a number of steps and the
// step reached.
class ProgressDisplay {
public:
    virtual ~ProgressDisplay() = default;
    virtual void step() = 0;
};

// The windows behind the dialog service. The widget library installs its own
// (TApplication does); a program without windows has none, and then every
// question goes to the responder or, without one, is answered by its
// cancel result.
class DialogBackend {
public:
    virtual ~DialogBackend() = default;
    virtual int showMessage(const DialogRequest& request, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton,
                            int cancelResult) = 0;
    // request.kind is OpenFile, SaveFile or OpenOrNewFile; empty when cancelled.
    virtual QString askFileName(const DialogRequest& request, QWidget* parent) = 0;
    virtual std::optional<QFont> getFont(QWidget* parent, const QFont& initial, const QString& caption) = 0;
    // pageCount above 0 offers a page range from 1 to pageCount.
    virtual bool execPrintDialog(QPrinter* printer, QWidget* parent, int pageCount) = 0;
    virtual void showErrorDetails(const QString& text, const QString& details) = 0;
    // The window shown while the schema of databaseName is brought up to date.
    virtual std::unique_ptr<ProgressDisplay> showUpdateProgress(const QString& databaseName, int steps) = 0;
};

// Every message box, question, file, font and print dialog and every modal
// window of the program goes through here. Without a responder the real
// dialog runs modally; with one, the responder answers (and may drive the
// dialog of a Window request without a nested event loop).
class DialogService {
public:
    static void setResponder(DialogResponder* responder);
    static DialogResponder* responder();
    static void setBackend(DialogBackend* backend);
    static DialogBackend* backend();

    // A standard message box; returns the modal result of the button pressed.
    // Escape and the close box give closeResult when one is given, else the
    // cancel button's result (Cancel, else No, else OK).
    static int showMessage(TMsgDlgType type, const QString& caption, const QString& text, TMsgDlgButtons buttons,
                           TMsgDlgBtn defaultButton, std::optional<int> closeResult = std::nullopt);

    // Runs a modal window; returns its result code. request.dialog is set here.
    // Defined with the windows (support/widgets), since only a program with
    // widgets has a window to run.
    static int execDialog(QDialog* dialog, DialogRequest request = {});

    // File dialogs: empty when cancelled. filter in Qt form ("Bilder (*.jpg *.png);;Alle Dateien (*)").
    static QString getOpenFileName(QWidget* parent, const QString& caption, const QString& proposedFile,
                                   const QString& filter, const QString& defaultSuffix = {});
    static QString getSaveFileName(QWidget* parent, const QString& caption, const QString& proposedFile,
                                   const QString& filter, const QString& defaultSuffix = {});
    // An existing file or the name of a new one (a file to be created
    // later): no question about replacing an existing file.
    static QString getOpenOrNewFileName(QWidget* parent, const QString& caption, const QString& proposedFile,
                                        const QString& filter, const QString& defaultSuffix = {});
    static std::optional<QFont> getFont(QWidget* parent, const QFont& initial, const QString& caption = {});
    // The print dialog on printer; true when the user chose to print.
    // With pageCount above 0 it offers a range of pages from 1 to pageCount.
    static bool execPrintDialog(QPrinter* printer, QWidget* parent, int pageCount = 0);
    // The progress window of a schema update; null without windows.
    static std::unique_ptr<ProgressDisplay> showUpdateProgress(const QString& databaseName, int steps);
};

// A filter in the program's "Text (*.a; *.b)|*.a;*.b|..." form in Qt's form
// ("Text (*.a *.b);;..."), each pattern listed once; Qt's own form passes
// unchanged.
QString QtFileFilter(const QString& filter);

} // namespace nvx
