#include "model/formularstate.h"

namespace blw {

TFormularState TFormularState::Of(const TFormular& formular)
{
    TFormularState state;
    state.Pages.reserve(std::size_t(formular.PageCount()));
    for (int p = 0; p < formular.PageCount(); ++p) {
        const TFormularPage* page = formular.Pages(p);
        TPageState& ps = state.Pages.emplace_back();
        // The history keeps the bytes only: a decoded scan held by every
        // step would keep tens of megabytes per page long after it is shown.
        ps.Picture = page->Picture.Undecoded();
        ps.PrintBackPicture = page->PrintBackPicture;
        ps.Name = page->Name;
        ps.Width = page->Width;
        ps.Height = page->Height;
        ps.Orientation = page->Orientation;
        ps.Marks.reserve(std::size_t(page->TextmarkCount()));
        for (int m = 0; m < page->TextmarkCount(); ++m) {
            const TTextmark* t = page->Textmarks(m);
            ps.Marks.push_back({t->Alignment, t->Left, t->Top, t->CharCount, t->CharSpacing, t->FixedText, t->Font,
                                t->Format, t->Name, t->Text});
        }
    }
    return state;
}

void TFormularState::ApplyTo(TFormular& formular) const
{
    formular.ClearPages();
    for (const TPageState& ps : Pages) {
        TFormularPage* page = formular.Pages(formular.AddPage());
        page->Picture = ps.Picture;
        page->PrintBackPicture = ps.PrintBackPicture;
        page->Name = ps.Name;
        page->Width = ps.Width;
        page->Height = ps.Height;
        page->Orientation = ps.Orientation;
        for (const TTextmarkState& ms : ps.Marks) {
            TTextmark* t = page->Textmarks(page->AddTextmark());
            t->Alignment = ms.Alignment;
            t->Left = ms.Left;
            t->Top = ms.Top;
            t->CharCount = ms.CharCount;
            t->CharSpacing = ms.CharSpacing;
            t->FixedText = ms.FixedText;
            t->Font = ms.Font;
            t->Format = ms.Format;
            t->Name = ms.Name;
            t->Text = ms.Text;
        }
    }
}

} // namespace blw
