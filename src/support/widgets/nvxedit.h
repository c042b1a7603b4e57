#pragma once
#include <QLineEdit>

namespace nvx {

// A single-line edit that can be restricted to digits: with NumbersOnly set
// every typed character other than a digit is refused (pasting is not
// filtered, as with the system's digits-only edit style).
class TNVXCustomEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNVXCustomEdit(QWidget* parent = nullptr);

    bool NumbersOnly() const { return m_numbersOnly; }
    void setNumbersOnly(bool on) { m_numbersOnly = on; }

    // The check of leaving, for a value taken without the focus leaving
    // (Enter on a dialog's default button): false when the text is refused;
    // the message has then been shown and the focus is in the control.
    bool CheckExit();

signals:
    // Fires when the user leaves the control and its value was accepted.
    void Exit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    // Entering and leaving the control. DoExit returns false when the text
    // is refused; the focus then goes back to the control and Exit does not fire.
    virtual void DoEnter() { }
    virtual bool DoExit() { return true; }

    // The typed character of a key press (a null character for keys that type
    // nothing: navigation, shortcuts, control keys other than backspace).
    static QChar TypedChar(const QKeyEvent* event);
    static bool IsBackspace(QChar c) { return c == QChar(8); }

    // The German message for a text that does not read as a number; the
    // focus stays in the control.
    void RefuseNumber();

private:
    void TakeFocusBack();

    bool m_numbersOnly = false;
    bool m_refocusing = false;
};

// Whole numbers in the range Min..Max.
class TNVXIntEdit : public TNVXCustomEdit {
    Q_OBJECT
public:
    explicit TNVXIntEdit(QWidget* parent = nullptr);

    int Min() const { return m_min; }
    void setMin(int v) { m_min = v; }
    int Max() const { return m_max; }
    void setMax(int v) { m_max = v; }

    // The last value taken from the text; writing it replaces the text.
    int Zahl() const { return m_zahl; }
    void setZahl(int v);

signals:
    // Fires on every text change, after Zahl has been taken from the text.
    void Change();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool DoExit() override;

private:
    void TextChanged(const QString& text);

    int m_min = 0;
    int m_max = 0;
    int m_zahl = 0;
};

// Decimal numbers with a fixed number of decimal places, German notation
// ("," decimal separator, "." thousands separator). With Comma cleared the
// value is edited as a whole number in units of the last decimal place.
class TNVXNumEdit : public TNVXCustomEdit {
    Q_OBJECT
public:
    explicit TNVXNumEdit(QWidget* parent = nullptr);

    bool Comma() const { return m_comma; }
    void setComma(bool on);
    int Decimals() const { return m_decimals; }
    void setDecimals(int decimals); // held within -128..127, as a signed byte
    int BevelWidth() const { return m_bevelWidth; }
    void setBevelWidth(int w) { m_bevelWidth = w; }

    // The number shown.
    double Value() const;
    void setValue(double x);
    // The number as a signed amount: "|S" after a positive, "|H" after a
    // negative value.
    double SHValue() const;
    void setSHValue(double x);

    // Conversion rate of the euro into Deutsche Mark (Ctrl+D, Ctrl+E).
    static constexpr double DMRate = 1.95583;

    // The text of a value with these settings (what writing Value shows).
    static QString FormatValue(double x, int decimals, bool comma);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void DoEnter() override;
    bool DoExit() override;

private:
    bool HandleShortcut(QKeyEvent* event);
    bool AllSelected() const;
    void ToggleSign();

    bool m_comma = true;
    int m_decimals = 2;
    int m_bevelWidth = 1;
};

} // namespace nvx
