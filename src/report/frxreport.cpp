/*
 * Turns a report's pages and text objects into prepared pages: each object's text is expanded,
 * given its font, colour, alignment and final bounds, and checked against the room it may fill.
 * Text is measured at a fixed 1200 dpi, the resolution used when drawing, so that measured and
 * drawn widths agree. Fonts and metrics are cached per report in a small TfrxFontCache that
 * measuring and preparing share. Object and page names are kept in one case-insensitive index on
 * the report. SetName goes through rename, which throws before the stored name changes.
 */
#include "frxreport.h"
#include "model/fontconversion.h"
#include "model/placement.h"
#include <QFontMetricsF>
#include <QImage>

namespace blw {

// ---------------------------------------------------------------------------
// Names, fonts and measuring

bool IsValidObjectName(const QString& name)
{
    // An empty name passes, since the loop never runs. Only ASCII letters, digits and "_" are
    // accepted, and a digit cannot come first: "_a1" is valid, "1a" fails at i = 0, and "Maß"
    // fails at the "ß".
    for (int i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

QFont ReportFont(const TFontDesc& font)
{
    QFont f = ToQFont(font, kFontBasePpi);
    // Positions are computed from outline metrics, so the text must not be
    // fitted to a pixel grid anywhere.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

namespace {

// Metrics are taken at the resolution of the PDF and printer output, so
// that measuring and drawing agree.
constexpr int kMeasureDpi = 1200;

const QImage& measureDevice()
{
    // The image is built once, on first use. 1200 / 0.0254 rounds to 47244 dots per metre, which
    // the image reports back as 1200 dpi.
    static const QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        const int dpm = int(std::lround(kMeasureDpi / 0.0254));
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return device;
}

// A lone CR counts as a line break as well as LF, so CR-only line endings also give several lines.
bool isOneLine(const QString& text)
{
    return !text.contains(u'\n') && !text.contains(u'\r');
}

} // namespace

QStringList TextLines(const QString& text)
{
    if (isOneLine(text))
        return {text};
    // CRLF is replaced first so that it counts as one break, not two: "a\r\nb" gives ["a", "b"]. A
    // trailing break adds an empty last line, and that line counts towards the height.
    return QString(text).replace("\r\n", "\n").replace('\r', '\n').split('\n');
}

namespace {

QFontMetricsF measuringMetrics(const QFont& font)
{
    return QFontMetricsF(font, &measureDevice());
}

double heightWith(const QFontMetricsF& fm, const QString& text)
{
    // Converts metrics from measuring-device pixels to report units.
    const double toUnits = double(frUnitsPerInch) / measureDevice().logicalDpiY();
    const qsizetype lines = isOneLine(text) ? 1 : TextLines(text).size();
    // The first line takes its full height, and each further line adds one line spacing. For 3
    // lines the result is height + 2 × lineSpacing.
    return (fm.height() + double(lines - 1) * fm.lineSpacing()) * toUnits;
}

QSizeF measureWith(const QFontMetricsF& fm, const QString& text)
{
    double width = 0;
    if (isOneLine(text))
        width = fm.horizontalAdvance(text);
    else
        for (const QString& line : TextLines(text))
            width = std::max(width, fm.horizontalAdvance(line));
    // Returns the widest line's advance and the height of all lines, both in report units.
    return {width * frUnitsPerInch / measureDevice().logicalDpiX(), heightWith(fm, text)};
}

double widthWith(TfrxFontCache& fonts, const QFont& font, const QString& text, double charSpacing, int charCount)
{
    // With a positive spacing the width comes from the spacing and character count alone, and the
    // font is not consulted.
    if (charSpacing > 0)
        return PitchedWidth(charSpacing, charCount, text.size());
    return fonts.Measure(font, text).width();
}

} // namespace

// True when the device's logical resolution equals the measuring image's in both axes, so that
// widths measured here apply to it unscaled.
bool MeasuresLike(const QPaintDevice& device)
{
    return device.logicalDpiX() == measureDevice().logicalDpiX()
        && device.logicalDpiY() == measureDevice().logicalDpiY();
}

QSizeF MeasureText(const QFont& font, const QString& text)
{
    return measureWith(measuringMetrics(font), text);
}

// Builds fresh metrics on each call, unlike TfrxFontCache, which reuses them.
double TextWidth(const QFont& font, const QString& text, double charSpacing, int charCount)
{
    if (charSpacing > 0)
        return PitchedWidth(charSpacing, charCount, text.size());
    return MeasureText(font, text).width();
}

namespace {

// The value kept for key; made and kept when there is none (the oldest of
// more than a few is let go).
template <typename Key, typename Value, typename Make>
const Value& kept(std::vector<std::pair<Key, Value>>& cache, const Key& key, Make&& make)
{
    // Searches linearly by equality, and a hit does not move the entry. The oldest entry is
    // therefore the first one added, not the least recently used. A returned reference stays valid
    // only until a later call adds an entry to the same cache.
    for (const auto& [k, v] : cache)
        if (k == key)
            return v;
    // Keeps the cache at 32 entries or fewer.
    if (cache.size() >= 32)
        cache.erase(cache.begin());
    cache.emplace_back(key, make(key));
    return cache.back().second;
}

} // namespace

QFont TfrxFontCache::Font(const TFontDesc& font)
{
    return kept(m_fonts, font, ReportFont);
}

const QFontMetricsF& TfrxFontCache::metrics(const QFont& font)
{
    return kept(m_metrics, font, measuringMetrics);
}

QSizeF TfrxFontCache::Measure(const QFont& font, const QString& text)
{
    return measureWith(metrics(font), text);
}

double TfrxFontCache::Height(const QFont& font, const QString& text)
{
    return heightWith(metrics(font), text);
}

// ---------------------------------------------------------------------------
// Objects

void TfrxMemoView::SetName(const QString& name)
{
    // Renaming to the same name, case included, leaves the index untouched. When rename throws,
    // m_name keeps its old value.
    if (name == m_name)
        return;
    m_page->Report()->rename(m_name, name, this);
    m_name = name;
}

double TfrxMemoView::CalcHeight() const
{
    TfrxFontCache& fonts = m_page->Report()->m_fonts;
    // Uses the raw Text, not the expanded text, plus the gap above and below.
    return fonts.Height(fonts.Font(Font), Text) + 2 * GapY;
}

double TfrxMemoView::CalcWidth() const
{
    TfrxFontCache& fonts = m_page->Report()->m_fonts;
    return widthWith(fonts, fonts.Font(Font), Text, CharSpacing, CharCount) + 2 * GapX;
}

double TfrxMemoView::MeasureWidth(const QString& text) const
{
    TfrxFontCache& fonts = m_page->Report()->m_fonts;
    return fonts.Measure(fonts.Font(Font), text).width();
}

void TfrxReportPage::SetName(const QString& name)
{
    if (name == m_name)
        return;
    m_report->rename(m_name, name, this);
    m_name = name;
}

// The code is stored whatever it is. Only the six listed codes set the paper size, in mm, and any
// other code leaves PaperWidth and PaperHeight as they were. Orientation must be set first: A4
// with poLandscape gives 297 × 210.
void TfrxReportPage::SetPaperSize(int code)
{
    struct Known {
        int code;
        double w, h;
    };
    static const Known known[] = {
        {DMPAPER_LETTER, 215.9, 279.4}, {DMPAPER_LEGAL, 215.9, 355.6}, {DMPAPER_A3, 297, 420},
        {DMPAPER_A4, 210, 297},         {DMPAPER_A5, 148, 210},        {DMPAPER_B5, 182, 257},
    };
    m_paperSize = code;
    for (const Known& k : known) {
        if (k.code != code)
            continue;
        const bool landscape = Orientation == poLandscape;
        PaperWidth = landscape ? k.h : k.w;
        PaperHeight = landscape ? k.w : k.h;
    }
}

TfrxMemoView* TfrxReportPage::AddMemo()
{
    // The page owns the memo. The returned pointer stays valid while the page keeps it.
    m_memos.push_back(std::unique_ptr<TfrxMemoView>(new TfrxMemoView(this)));
    return m_memos.back().get();
}

TfrxReport::TfrxReport() = default;
TfrxReport::~TfrxReport() = default;

void TfrxReport::Clear()
{
    // The name index is cleared too, so names used by the dropped pages and objects become free
    // again.
    m_prepared.clear();
    m_problems.clear();
    m_pages.clear();
    m_names.clear();
}

TfrxReportPage* TfrxReport::AddPage()
{
    m_pages.push_back(std::unique_ptr<TfrxReportPage>(new TfrxReportPage(this)));
    return m_pages.back().get();
}

namespace {

// The key of a name in the index: names compare without regard to case.
QString nameKey(const QString& name)
{
    return name.toCaseFolded();
}

} // namespace

void TfrxReport::rename(const QString& oldName, const QString& newName, const void* self)
{
    // An empty new name passes this check, which allows an object's name to be cleared without an
    // index entry for the new name.
    if (!IsValidObjectName(newName))
        throw EfrxError(QStringLiteral("\"%1\" ist kein gültiger Objektname. Ein Objektname beginnt mit einem "
                                       "Buchstaben (A-Z) oder \"_\" und enthält nur Buchstaben, Ziffern und \"_\", "
                                       "keine Leerzeichen und keine Umlaute.")
                            .arg(newName));
    const QString newKey = nameKey(newName);
    if (!newName.isEmpty()) {
        // Looked up once: the entry of a new name is made empty, then filled.
        const void*& owner = m_names[newKey];
        // The owner is compared by address, so an object may change only the case of its own name.
        // "Kunde" to "KUNDE" finds itself as owner.
        if (owner && owner != self)
            throw EfrxError(QStringLiteral("Der Objektname \"%1\" kommt im Bericht mehrfach vor. "
                                           "Jedes Objekt braucht einen eigenen Namen.")
                                .arg(newName));
        owner = self;
    }
    if (!oldName.isEmpty()) {
        const QString oldKey = nameKey(oldName);
        // When the old and new keys are equal, removing the old key would remove the entry just
        // written for the new name.
        if (oldKey != newKey)
            m_names.remove(oldKey);
    }
}

// ---------------------------------------------------------------------------
// Preparing

namespace {

QString objectDescription(const TfrxMemoView& memo, int page)
{
    // page is the 1-based page number taken from ctx.Page.
    if (!memo.Description.isEmpty())
        return QStringLiteral("%1 auf Seite %2").arg(memo.Description).arg(page);
    if (memo.Name().isEmpty())
        return QStringLiteral("auf Seite %1").arg(page);
    return QStringLiteral("im Objekt \"%1\" auf Seite %2").arg(memo.Name()).arg(page);
}

// The final text of an object; a text that cannot be evaluated either
// stops the report or, for an object that asks for it, stays empty and is
// listed in problems.
QString expandMemo(const TfrxMemoView& memo, const TfrxExpressionContext& ctx, TfrxTextProblem problem,
                   std::vector<TfrxTextProblem>& problems)
{
    try {
        return ExpandExpressions(memo.Text, ctx, [&memo](const TfrxValue& v) {
            return FormatDisplayValue(memo.DisplayFormat, memo.HideZeros, v);
        });
    } catch (const EfrxExpressionError& e) {
        // Without EmptyOnError the report stops with an EfrxError. With it, the reason is recorded
        // and the text becomes empty.
        if (!memo.EmptyOnError)
            throw EfrxError(QStringLiteral("Fehler im Ausdruck \"[%1]\" %2: %3")
                                .arg(ExpressionExcerpt(e.expression()), objectDescription(memo, ctx.Page), e.reason()));
        problem.Reason = e.reason();
    } catch (const nvx::Exception& e) {
        // a value the display format could not print
        if (!memo.EmptyOnError)
            throw EfrxError(QStringLiteral("Der Text \"%1\" %2 kann nicht ausgegeben werden: %3")
                                .arg(ExpressionExcerpt(memo.Text), objectDescription(memo, ctx.Page), e.message()));
        problem.Reason = e.message();
    }
    // Only the two catch paths reach this point, because a successful expansion has already
    // returned.
    problem.Kind = TfrxTextProblem::Failed;
    problems.push_back(problem);
    return QString();
}

// Lists a text that does not fit into the room of its object.
void checkRoom(const TfrxMemoView& memo, const TfrxPreparedText& t, std::optional<double> measured,
               TfrxFontCache& fonts, TfrxTextProblem problem, std::vector<TfrxTextProblem>& problems)
{
    problem.Text = t.Text;
    // FitChars counts UTF-16 units of the expanded text. With FitChars 10 and a 12-unit text,
    // Length is 12 and Room is 10. The width check runs only when the character check does not
    // apply and the spacing is not pitched.
    if (memo.FitChars > 0 && t.Text.size() > memo.FitChars) {
        problem.Kind = TfrxTextProblem::TooManyChars;
        problem.Length = double(t.Text.size());
        problem.Room = memo.FitChars;
        problems.push_back(problem);
    } else if (memo.FitWidth > 0 && memo.CharSpacing <= 0) {
        // a hundredth of a millimetre for rounding
        const double width = measured ? *measured : fonts.Measure(t.Font, t.Text).width();
        // Length and Room are reported in millimetres, and 0.01 mm of excess is tolerated.
        if (width > memo.FitWidth + 0.01 * fr1mm) {
            problem.Kind = TfrxTextProblem::TooWide;
            problem.Length = width / fr1mm;
            problem.Room = memo.FitWidth / fr1mm;
            problems.push_back(problem);
        }
    }
}

TfrxPreparedText prepareMemo(const TfrxMemoView& memo, const TfrxReportPage& page, const TfrxExpressionContext& ctx,
                             int index, TfrxFontCache& fonts, std::vector<TfrxTextProblem>& problems)
{
    TfrxPreparedText t;
    t.Name = memo.Name();
    TfrxTextProblem problem;
    // Problems use a 0-based page, while the expression context counts from 1.
    problem.Page = ctx.Page - 1;
    problem.Index = index;
    // When expansion has just recorded a failure, checkRoom is skipped, so an emptied text is not
    // also reported as too wide.
    const std::size_t problemsBefore = problems.size();
    t.Text = expandMemo(memo, ctx, problem, problems);
    t.Font = fonts.Font(memo.Font);
    t.Color = ToQColor(memo.Font.Color);
    t.HAlign = memo.HAlign;
    t.VAlign = memo.VAlign;
    t.GapX = memo.GapX;
    t.GapY = memo.GapY;
    // Auto-width and pitched text never wrap.
    t.WordWrap = memo.WordWrap && !memo.AutoWidth && memo.CharSpacing <= 0;
    t.CharSpacing = std::max(0.0, memo.CharSpacing);
    t.CharCount = memo.CharCount;

    double left = memo.Left;
    double width = memo.Width;
    std::optional<double> measured; // the final text's width in its font
    if (memo.AutoWidth) {
        if (memo.CharSpacing <= 0) {
            measured = fonts.Measure(t.Font, t.Text).width();
            // t.Width is set only for single-line text measured in its font.
            if (isOneLine(t.Text))
                t.Width = *measured;
        }
        const double w = (measured ? *measured : widthWith(fonts, t.Font, t.Text, memo.CharSpacing, memo.CharCount))
            + 2 * memo.GapX;
        // The object keeps its right edge or its centre. With Width 100 and w 60, haRight adds 40
        // to left and haCenter adds 20.
        if (memo.HAlign == haRight)
            left += width - w;
        else if (memo.HAlign == haCenter)
            left += (width - w) / 2;
        width = w;
    }
    // Margins are in millimetres and are converted with fr1mm. Left and Top are already in report
    // units.
    t.Bounds = QRectF(page.LeftMargin * fr1mm + left, page.TopMargin * fr1mm + memo.Top, width, memo.Height);
    if (problems.size() == problemsBefore)
        checkRoom(memo, t, measured, fonts, problem, problems);
    return t;
}

} // namespace

void TfrxReport::Prepare()
{
    // Results are assigned only at the end, so a throw part-way through leaves m_prepared and
    // m_problems empty.
    m_prepared.clear();
    m_problems.clear();
    std::vector<TfrxTextProblem> problems;
    std::vector<TfrxPreparedPage> pages;
    pages.reserve(m_pages.size());
    TfrxExpressionContext ctx;
    ctx.OnGetValue = OnGetValue;
    ctx.TotalPages = PageCount();
    // A set FixedNow gives every expression the same time. Otherwise the time is taken once for
    // the whole run.
    ctx.Now = FixedNow.value_or(QDateTime::currentDateTime());
    for (int i = 0; i < PageCount(); ++i) {
        const TfrxReportPage& page = *m_pages[i];
        ctx.Page = i + 1;
        // Written as a negation so that NaN sizes are also rejected.
        if (!(page.PaperWidth > 0 && page.PaperHeight > 0))
            throw EfrxError(QStringLiteral("Die Seite %1 des Berichts hat keine gültige Papiergröße (%2 × %3 mm).")
                                .arg(i + 1)
                                .arg(nvx::FloatToStr(page.PaperWidth), nvx::FloatToStr(page.PaperHeight)));
        TfrxPreparedPage p;
        p.PaperWidth = page.PaperWidth;
        p.PaperHeight = page.PaperHeight;
        p.Orientation = page.Orientation;
        p.Background = page.BackPicture;
        p.BackgroundVisible = page.BackPictureVisible;
        p.BackgroundPrintable = page.BackPicturePrintable;
        p.Texts.reserve(page.MemoCount());
        for (int m = 0; m < page.MemoCount(); ++m)
            p.Texts.push_back(prepareMemo(*page.Memos(m), page, ctx, m, m_fonts, problems));
        pages.push_back(std::move(p));
    }
    m_prepared = std::move(pages);
    m_problems = std::move(problems);
}

} // namespace blw
