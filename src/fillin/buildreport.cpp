/*
 * Builds the printable report of a form. BuildReport checks the page sizes, adds one report page
 * per form page with its background and one memo per text mark, and sets OnGetValue. OnGetValue
 * looks each name up through a TFieldValues lookup and types the text by the mark's format.
 * FieldValuesOf makes that lookup from the stored rows.
 */
#include "buildreport.h"
#include "fieldentry.h"
#include "model/placement.h"
#include <QHash>

namespace blw {

TFieldValues FieldValuesOf(const QList<TInhaltRow>& rows)
{
    // Keys are case-folded and the first row of a key wins: rows "Name"=A and "NAME"=B give A for
    // "name".
    QHash<QString, QString> byKey;
    for (const TInhaltRow& row : rows) {
        const QString key = row.Key.toCaseFolded();
        if (!byKey.contains(key))
            byKey.insert(key, row.Value);
    }
    // The lambda owns the hash, so the lookup stays valid after rows are gone.
    return [byKey = std::move(byKey)](const QString& name) -> std::optional<QString> {
        const auto it = byKey.constFind(name.toCaseFolded());
        if (it == byKey.cend())
            return std::nullopt;
        return *it;
    };
}

namespace {

// A mark with its own Text prints that text in brackets, a fixed-text mark prints its name as it
// stands, and any other prints its name in brackets.
QString textOf(const TTextmark& mark)
{
    if (!mark.Text.isEmpty())
        return '[' + mark.Text + ']';
    if (mark.FixedText)
        return mark.Name;
    return '[' + mark.Name + ']';
}

} // namespace

// Stops at the first page whose width or height is 0 or less; the message counts pages from 1.
void CheckPageSizes(const TFormular& formular)
{
    for (int i = 0; i < formular.PageCount(); ++i) {
        const TFormularPage& page = *formular.Pages(i);
        if (page.Width > 0 && page.Height > 0)
            continue;
        throw EfrxError(QStringLiteral("Die Seite %1 \"%2\" kann nicht gedruckt werden: ihre Breite (%3 mm) und "
                                       "ihre Höhe (%4 mm) müssen größer als 0 sein. Bitte stellen Sie im "
                                       "Formular-Designer unter \"Seiteneinstellungen...\" eine gültige Größe ein.")
                            .arg(i + 1)
                            .arg(page.Name)
                            .arg(page.Width)
                            .arg(page.Height));
    }
}

namespace {

void addTextObject(TfrxReportPage& target, int pageNo, int index, const TTextmark& mark)
{
    TfrxMemoView* memo = target.AddMemo();
    // pageNo counts from 1 and index from 0: the third mark of page 2 is "Seite2Feld3".
    memo->SetName(QStringLiteral("Seite%1Feld%2").arg(pageNo).arg(index + 1));
    memo->Description = QStringLiteral("im Feld \"%1\"").arg(mark.Name);
    memo->Font = mark.Font;
    memo->GapX = 0;
    memo->GapY = 0;
    memo->WordWrap = false;
    memo->VAlign = vaTop;
    memo->HideZeros = false;
    if (!mark.Format.isEmpty()) {
        // A format is numeric or date-time; zeros are hidden only for a numeric one.
        const bool numeric = mark.HasNumericFormat();
        memo->DisplayFormat = {numeric ? fkNumeric : fkDateTime, mark.Format};
        memo->HideZeros = numeric;
    }
    if (mark.CharSpacing > 0) {
        // CharSpacing is in mm and converted with fr1mm.
        memo->CharSpacing = mark.CharSpacing * fr1mm;
        memo->CharCount = mark.CharCount;
    }
    // A formula failing on this copy's values leaves its field empty; the
    // print goes on.
    memo->EmptyOnError = true;
    // The room of a field of 2 characters or more: its boxes, or as wide as
    // the designer draws it ("#" for every character in its font).
    if (mark.CharCount >= 2) {
        // With boxes the room is their count; without them it is the width of the character count
        // in '#': 5 characters measure "#####".
        if (mark.CharSpacing > 0)
            memo->FitChars = mark.CharCount;
        else
            memo->FitWidth = memo->MeasureWidth(QString(mark.CharCount, u'#'));
    }
    memo->Text = textOf(mark);
    // Left is set to 0 before the size is measured; MarkSpan then places the memo from its
    // measured width and text length.
    memo->Left = 0;
    memo->Height = memo->CalcHeight();
    memo->Width = memo->CalcWidth();
    memo->AutoWidth = true;
    const TMarkSpan<double> span = MarkSpan(mark, memo->Width, memo->Text.size(), [](int mm) { return mm * fr1mm; });
    memo->Top = span.Top;
    memo->Left = span.Left;
    memo->HAlign = HAlignOf(mark.Alignment);
}

} // namespace

std::optional<TfrxValue> frxReportGetValue(const TFormular& formular, const TFieldValues& values, const QString& name)
{
    // Nothing when no lookup is set or the name has no value.
    const std::optional<QString> text = values ? values(name) : std::nullopt;
    if (!text)
        return std::nullopt;
    const TTextmark* mark = formular.FindTextmark(name);
    if (!mark || mark->Format.isEmpty())
        return TfrxValue(*text);
    if (!mark->HasNumericFormat()) {
        // A date format gives a date-time value when the text parses as one, otherwise the plain
        // text.
        if (const auto dt = StrToDateTimeValue(*text))
            return TfrxValue::FromDateTime(*dt);
        return TfrxValue(*text);
    }
    // A numeric format gives the typed number; a text that is no number, such as "abc", gives 0.
    return NumberAsTyped(*text).value_or(TfrxValue(0));
}

void BuildReport(TfrxReport& report, const TFormular& formular, const QString& reportName, TFieldValues values)
{
    // Checked before Clear, so a form with a bad page throws before the report is touched.
    CheckPageSizes(formular);
    report.Clear();
    // The form is captured by reference and must outlive every evaluation of the report.
    report.OnGetValue = [&formular, values = std::move(values)](const QString& name) {
        return frxReportGetValue(formular, values, name);
    };
    for (int i = 0; i < formular.PageCount(); ++i) {
        const TFormularPage& page = *formular.Pages(i);
        report.ReportName = reportName;
        TfrxReportPage* target = report.AddPage();
        target->SetName(QStringLiteral("Seite%1").arg(i + 1));
        target->SetPaperSize(DMPAPER_USER);
        target->Orientation = page.Orientation;
        target->PaperWidth = page.Width;
        target->PaperHeight = page.Height;
        // Zero margins, so the marks' mm positions count from the paper's edge.
        target->TopMargin = target->LeftMargin = target->BottomMargin = target->RightMargin = 0;
        target->BackPicture = page.Picture;
        target->BackPictureVisible = true;
        // The background always shows on screen; PrintBackPicture decides whether it goes to
        // paper.
        target->BackPicturePrintable = page.PrintBackPicture;
        for (int m = 0; m < page.TextmarkCount(); ++m)
            addTextObject(*target, i + 1, m, *page.Textmarks(m));
    }
}

} // namespace blw
