#pragma once
// A copy of a form definition's content by value: its pages with their
// settings and pictures, and their marks. Pictures share their bytes with
// the definition, so a copy costs little even for scanned pages; the
// designer keeps one per step of its undo history.
#include "model/formular.h"
#include <vector>

namespace blw {

struct TTextmarkState {
    TAlignment Alignment = taLeftJustify;
    int Left = 0, Top = 0, CharCount = 1, CharSpacing = 0;
    bool FixedText = false;
    TFontDesc Font;
    QString Format, Name, Text;
    bool operator==(const TTextmarkState&) const = default;
};

struct TPageState {
    TPicture Picture;
    bool PrintBackPicture = true;
    QString Name;
    int Width = 210, Height = 297;
    TPrinterOrientation Orientation = poPortrait;
    std::vector<TTextmarkState> Marks;
    bool operator==(const TPageState&) const = default;
};

struct TFormularState {
    std::vector<TPageState> Pages;

    // The content of a definition now.
    static TFormularState Of(const TFormular& formular);
    // Gives the definition this content (its pages and marks are made anew).
    void ApplyTo(TFormular& formular) const;
    bool operator==(const TFormularState&) const = default;
};

} // namespace blw
