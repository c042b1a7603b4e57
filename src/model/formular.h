#pragma once
#include "model/fontdesc.h"
#include "model/picture.h"
#include "support/exception.h"
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace blw {

class TFormular;
class TFormularPage;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TPrinterOrientation { poPortrait, poLandscape };

// A stored definition text that breaks the grammar: "%s in Zeile %d".
class EParserError : public nvx::Exception {
public:
    EParserError(const QString& message, int line);
    int Line() const { return m_line; }

private:
    int m_line;
};

// One text field of a page. Positions and sizes are whole millimetres.
class TTextmark {
public:
    // What the designer accepts: a comb of up to 500 boxes of up to 100 mm,
    // placed from a metre left of or above the paper to five metres into it.
    static constexpr int kMinCharCount = 1;
    static constexpr int kMaxCharCount = 500;
    static constexpr int kMaxCharSpacing = 100;
    static constexpr int kMinPosition = -1000;
    static constexpr int kMaxPosition = 5000;

    TAlignment Alignment = taLeftJustify;
    int Left = 0;
    int Top = 0;
    int CharCount = 1;
    int CharSpacing = 0;
    bool FixedText = false;
    TFontDesc Font;
    QString Format;
    QString Name;
    QString Text; // formula; not empty for a computed field

    TFormularPage* Page() const { return m_page; }

    // Gives the mark the first free name "Feld1", "Feld2", ... of the form.
    void AssignNewName();
    // True for a mark the user types a value into: not fixed, no formula.
    bool IsInputField() const { return !FixedText && Text.isEmpty(); }
    // True when Format is a number mask (contains "#" or "0").
    bool HasNumericFormat() const;
    // What the designer shows for the mark, and so how wide it draws it: a
    // fixed text's text (its name when it has none), else CharCount "#"
    // (held in the designer's range, whatever a stored form says).
    QString DesignText() const;

private:
    friend class TFormularPage;
    explicit TTextmark(TFormularPage* page) : m_page(page) { }
    TTextmark(const TTextmark&) = delete;
    TTextmark& operator=(const TTextmark&) = delete;

    TFormularPage* m_page;
};

// One page: background picture and text marks.
class TFormularPage {
public:
    // The width and height the designer accepts, in mm.
    static constexpr int kMinSize = 1;
    static constexpr int kMaxSize = 2000;

    TPicture Picture;
    bool PrintBackPicture = true;
    QString Name;
    int Width = 210; // mm, as the page lies
    int Height = 297; // mm
    TPrinterOrientation Orientation = poPortrait;

    TFormular* Formular() const { return m_formular; }

    int AddTextmark();
    void DeleteTextmark(int index);
    void ClearTextmarks();
    void ExchangeTextmarks(int i, int j);
    int TextmarkCount() const { return int(m_marks.size()); }
    TTextmark* Textmarks(int index) const;

    ~TFormularPage();

private:
    friend class TFormular;
    explicit TFormularPage(TFormular* formular) : m_formular(formular) { }
    TFormularPage(const TFormularPage&) = delete;
    TFormularPage& operator=(const TFormularPage&) = delete;

    TFormular* m_formular;
    std::vector<std::unique_ptr<TTextmark>> m_marks;
};

// The definition of one paper form: its pages in print order.
class TFormular {
public:
    TFormular();
    ~TFormular();
    TFormular(const TFormular&) = delete;
    TFormular& operator=(const TFormular&) = delete;

    int Version() const { return 1; }

    int AddPage();
    void DeletePage(int index);
    void ClearPages();
    int PageCount() const { return int(m_pages.size()); }
    TFormularPage* Pages(int index) const;

    // The first mark, pages and marks in order, whose name equals name
    // without regard to case; nullptr when there is none.
    TTextmark* FindTextmark(const QString& name) const;
    // The names of all marks, in order, duplicates kept.
    void GetFieldNames(QStringList& list) const;
    // The names of the input fields, in order, each name once (ignoring case).
    void GetInputFieldNames(QStringList& list) const;
    // One tab caption per page: blank, name, blank.
    void GetPageCaptions(QStringList& list) const;

    // The stored text of the definition (ASCII, CR LF line ends).
    QString SaveToText() const;
    // Replaces the content with the definition of the text. A text that
    // breaks the grammar throws EParserError and leaves the definition as
    // it was. A property that is unknown or has a value of the wrong kind is
    // skipped; everything else is read.
    void LoadFromText(const QString& text);
    // Replaces the content with the stored text of a form record, as every
    // part of the program reads it: a form that was never designed (empty
    // text) or has no page reads as one empty page "Seite 1".
    void LoadFromStoredText(const QString& text);

private:
    std::vector<std::unique_ptr<TFormularPage>> m_pages;
};

// Compares field names the way the whole program does: without regard to case.
bool SameFieldName(const QString& a, const QString& b);

} // namespace blw
