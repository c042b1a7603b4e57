#pragma once
#include <QDate>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include "popupform.h"
#include <functional>
#include <optional>

class QHBoxLayout;
class QSpacerItem;

namespace nvx {

class TEditEx;

// What the button of a TEditEx does and which glyph it shows.
enum class TDropDownTyp {
    ddSelf,
    ddKalender,
    ddRechner,
    ddEMail,
    ddWebSite,
    ddTelefon,
    ddZahlen,
    ddOhne,
    ddCustomResource,
    ddCustom
};

// How an edit follows its parent's size (none: it keeps its own bounds).
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// The button beside a TEditEx: flat, no focus of its own, no caption.
class TEditButton : public QToolButton {
    Q_OBJECT
public:
    explicit TEditButton(TEditEx* edit);
    const QImage& Glyph() const { return m_glyph; }
    int NumGlyphs() const { return m_numGlyphs; }
    void SetGlyph(const QImage& glyph, int numGlyphs);

private:
    QImage m_glyph;
    int m_numGlyphs = 1;
};

// A single-line edit with a small button at its right. The button opens a
// pop-up (calendar, calculator, number pad), hands the text to the mail or
// web program, or asks the owner through OnButtonClick. F3 works the
// button, Enter accepts the text, Escape brings back the text the edit had
// when it got the focus. A changed text must be accepted by OnFind before
// the focus may leave.
class TEditEx : public QLineEdit {
    Q_OBJECT
public:
    // Sender and the screen position of the edit's lower left corner.
    using TButtonClickEvent = std::function<void(TEditEx* sender, int x, int y)>;
    // Asked to accept a changed text; Gefunden comes in false.
    using TFindEvent = std::function<void(TEditEx* sender, bool& Gefunden)>;

    explicit TEditEx(QWidget* parent = nullptr);
    ~TEditEx() override;

    TDropDownTyp DropDownTyp() const { return m_typ; }
    void SetDropDownTyp(TDropDownTyp typ);
    int ButtonSpacing() const { return m_spacing; }
    void SetButtonSpacing(int spacing);
    QString DropDownCustomResource() const { return m_customResource; }
    void SetDropDownCustomResource(const QString& name);
    // Null once someone else destroyed the button.
    TEditButton* EditButton() const { return m_button; }

    TAlign Align() const { return m_align; }
    void SetAlign(TAlign align);
    // Sets the bounds in the parent; an aligned edit makes room for its button.
    void SetBounds(int left, int top, int width, int height);

    // For Qt layouts: a row of the edit and the room its button takes.
    QHBoxLayout* WithButton();

    TButtonClickEvent OnButtonClick;
    TFindEvent OnFind;

    // The button's action (a click on it, or F3).
    void ButtonAction();
    // Accepts the text (Enter, leaving the edit); false when OnFind refused it.
    bool AcceptText();
    // The text remembered on entering or on the last accepting.
    QString RememberedText() const { return m_remembered; }
    // The pop-up opened last, while it is open.
    TPopupForm* ActivePopup() const { return m_popup; }

    // A date typed into a calendar edit: "5" (day of this month), "0312"
    // (day and month), "030409" or "03042009", or a date with separators
    // ("/" stands for the date separator). Empty when it is none.
    static std::optional<QDate> ReadDate(const QString& text);

signals:
    // The focus left for another control of the window and the text was accepted.
    void Exit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadGlyph();
    void updateButton();
    void placeButton();
    void applyAlign();
    int buttonRoom() const;
    void openPopup(TPopupForm* popup);
    bool calendarChar(QKeyEvent* event);

    TDropDownTyp m_typ = TDropDownTyp::ddSelf;
    int m_spacing = 0;
    QString m_customResource;
    QPointer<TEditButton> m_button;
    TAlign m_align = TAlign::alNone;
    QPointer<QWidget> m_watchedParent;
    QString m_remembered;
    QPointer<TPopupForm> m_popup;
    QSpacerItem* m_rowSpacer = nullptr;
    QHBoxLayout* m_row = nullptr;
    bool m_refocusing = false;
};

} // namespace nvx
