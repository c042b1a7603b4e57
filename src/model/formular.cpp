/*
 * Holds a form in memory: the form owns its pages and each page owns its marks through unique_ptr
 * vectors, and each child keeps a pointer to its owner, so a mark can reach the names of the whole
 * form. Indexes count from 0, and any out of range throws nvx::Exception through checkIndex. Name
 * lookups and de-duplication ignore case throughout.
 */
#include "model/formular.h"
#include <QSet>
#include <algorithm>

namespace blw {

namespace {

[[noreturn]] void listIndexError(int index)
{
    throw nvx::Exception(QStringLiteral("Listenindex überschreitet das Maximum (%1)").arg(index));
}

template <typename List>
void checkIndex(const List& list, int index)
{
    // Negative indexes are rejected first, so the size_t cast only sees values from 0 up.
    if (index < 0 || size_t(index) >= list.size())
        listIndexError(index);
}

} // namespace

bool SameFieldName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

EParserError::EParserError(const QString& message, int line)
    : nvx::Exception(QStringLiteral("%1 in Zeile %2").arg(message).arg(line)), m_line(line)
{ }

// ---- TTextmark --------------------------------------------------------------

void TTextmark::AssignNewName()
{
    // The names of every page are case-folded, so "feld1" already blocks "Feld1"; the mark's own
    // current name counts as used too. With Feld1 and FELD2 taken the mark becomes Feld3.
    QStringList names;
    m_page->Formular()->GetFieldNames(names);
    QSet<QString> used;
    for (const QString& n : std::as_const(names))
        used.insert(n.toCaseFolded());
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("Feld%1").arg(n);
        if (!used.contains(candidate.toCaseFolded())) {
            Name = candidate;
            return;
        }
    }
}

QString TTextmark::DesignText() const
{
    if (FixedText)
        return Text.isEmpty() ? Name : Text;
    // CharCount is held in 0 to 500, so a negative count gives an empty text and a huge one no
    // more than 500 characters.
    return QString(std::clamp(CharCount, 0, kMaxCharCount), QLatin1Char('#'));
}

bool TTextmark::HasNumericFormat() const
{
    // Any "#" or "0" anywhere counts, so "0.00" and "#,##" are both numeric masks.
    return Format.contains(QLatin1Char('#')) || Format.contains(QLatin1Char('0'));
}

// ---- TFormularPage ----------------------------------------------------------

TFormularPage::~TFormularPage()
{
    // Marks are destroyed from the last to the first before the page itself goes.
    ClearTextmarks();
}

int TFormularPage::AddTextmark()
{
    // The constructor is private to friends, hence new here rather than make_unique; the new
    // mark's index is the last one.
    m_marks.push_back(std::unique_ptr<TTextmark>(new TTextmark(this)));
    return int(m_marks.size()) - 1;
}

void TFormularPage::DeleteTextmark(int index)
{
    checkIndex(m_marks, index);
    // Erasing destroys the mark; later marks move down by one index, and pointers to the erased
    // mark are left dangling.
    m_marks.erase(m_marks.begin() + index);
}

void TFormularPage::ClearTextmarks()
{
    while (!m_marks.empty())
        m_marks.pop_back();
}

void TFormularPage::ExchangeTextmarks(int i, int j)
{
    checkIndex(m_marks, i);
    checkIndex(m_marks, j);
    // Only the owning pointers are swapped, so TTextmark pointers held elsewhere stay valid while
    // their indexes change; i equal to j changes nothing.
    std::swap(m_marks[size_t(i)], m_marks[size_t(j)]);
}

TTextmark* TFormularPage::Textmarks(int index) const
{
    checkIndex(m_marks, index);
    // The pointer stays owned by the page and is valid until that mark is deleted or the page is
    // cleared.
    return m_marks[size_t(index)].get();
}

// ---- TFormular --------------------------------------------------------------

TFormular::TFormular() = default;

TFormular::~TFormular()
{
    ClearPages();
}

int TFormular::AddPage()
{
    // As in AddTextmark, the private constructor needs new; the new page has no marks and the
    // default A4 portrait size.
    m_pages.push_back(std::unique_ptr<TFormularPage>(new TFormularPage(this)));
    return int(m_pages.size()) - 1;
}

void TFormular::DeletePage(int index)
{
    checkIndex(m_pages, index);
    // Deleting a page destroys its marks with it, and later pages move down by one index.
    m_pages.erase(m_pages.begin() + index);
}

void TFormular::ClearPages()
{
    while (!m_pages.empty())
        m_pages.pop_back();
}

TFormularPage* TFormular::Pages(int index) const
{
    checkIndex(m_pages, index);
    return m_pages[size_t(index)].get();
}

TTextmark* TFormular::FindTextmark(const QString& name) const
{
    // Pages are searched in order and each page's marks in order, so the first match in print
    // order wins.
    for (const auto& page : m_pages)
        for (const auto& mark : page->m_marks)
            if (SameFieldName(mark->Name, name))
                return mark.get();
    return nullptr;
}

void TFormular::GetFieldNames(QStringList& list) const
{
    // The list is cleared first, so its old content is replaced rather than extended.
    list.clear();
    for (const auto& page : m_pages)
        for (const auto& mark : page->m_marks)
            list.append(mark->Name);
}

void TFormular::GetInputFieldNames(QStringList& list) const
{
    list.clear();
    QSet<QString> seen;
    for (const auto& page : m_pages)
        for (const auto& mark : page->m_marks) {
            if (!mark->IsInputField())
                continue;
            // The case-folded key keeps the first spelling only: "Name" then "NAME" lists just
            // "Name".
            const QString key = mark->Name.toCaseFolded();
            if (seen.contains(key))
                continue;
            seen.insert(key);
            list.append(mark->Name);
        }
}

void TFormular::GetPageCaptions(QStringList& list) const
{
    list.clear();
    // Each caption is padded with one blank on either side; an unnamed page gives two blanks.
    for (const auto& page : m_pages)
        list.append(QLatin1Char(' ') + page->Name + QLatin1Char(' '));
}

} // namespace blw
