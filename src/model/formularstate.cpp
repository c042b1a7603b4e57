#include "model/formularstate.h"

namespace blw {

namespace {

// What a page and a mark share with their states, copied either way, so
// that both ways name the same fields. The page's picture is not among
// them: the state keeps its bytes only.
template <typename From, typename To>
void copyPage(const From& from, To& to)
{
    to.PrintBackPicture = from.PrintBackPicture;
    to.Name = from.Name;
    to.Width = from.Width;
    to.Height = from.Height;
    to.Orientation = from.Orientation;
}

template <typename From, typename To>
void copyMark(const From& from, To& to)
{
    to.Alignment = from.Alignment;
    to.Left = from.Left;
    to.Top = from.Top;
    to.CharCount = from.CharCount;
    to.CharSpacing = from.CharSpacing;
    to.FixedText = from.FixedText;
    to.Font = from.Font;
    to.Format = from.Format;
    to.Name = from.Name;
    to.Text = from.Text;
}

} // namespace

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
        copyPage(*page, ps);
        ps.Marks.resize(std::size_t(page->TextmarkCount()));
        for (int m = 0; m < page->TextmarkCount(); ++m)
            copyMark(*page->Textmarks(m), ps.Marks[std::size_t(m)]);
    }
    return state;
}

void TFormularState::ApplyTo(TFormular& formular) const
{
    formular.ClearPages();
    for (const TPageState& ps : Pages) {
        TFormularPage* page = formular.Pages(formular.AddPage());
        page->Picture = ps.Picture;
        copyPage(ps, *page);
        for (const TTextmarkState& ms : ps.Marks)
            copyMark(ms, *page->Textmarks(page->AddTextmark()));
    }
}

} // namespace blw
