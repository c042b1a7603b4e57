#include "fieldentry.h"
#include "support/formatsettings.h"
#include <QRegularExpression>
#include <limits>

namespace blw {

namespace {

// A whole number of 32 bits, else a decimal number, from a text in the
// reading of the format settings.
std::optional<TfrxValue> numberOf(const QString& text)
{
    if (const auto i = nvx::TryStrToInt(text);
        i && *i >= std::numeric_limits<qint32>::min() && *i <= std::numeric_limits<qint32>::max())
        return TfrxValue(*i);
    if (const auto d = nvx::TryStrToFloat(text))
        return TfrxValue(*d);
    return std::nullopt;
}

} // namespace

std::optional<TfrxValue> NumberAsTyped(const QString& typed)
{
    const nvx::FormatSettings& fs = nvx::formatSettings();
    QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // With the decimal separator the text is read by the settings' rules,
    // which take thousands separators only between groups of three.
    if (text.contains(fs.DecimalSeparator))
        return numberOf(text);
    if (text.contains(fs.ThousandSeparator)) {
        const QString th = QRegularExpression::escape(QString(fs.ThousandSeparator));
        const QRegularExpression thousands(QStringLiteral("^[+-]?\\d{1,3}(?:%1\\d{3})+$").arg(th));
        if (thousands.match(text).hasMatch())
            return numberOf(text.remove(fs.ThousandSeparator));
    }
    // A single dot that groups nothing is a decimal point.
    if (text.count(u'.') == 1 && fs.DecimalSeparator != u'.')
        return numberOf(text.replace(u'.', fs.DecimalSeparator));
    return numberOf(text);
}

std::optional<QString> EntryProblem(const TTextmark& mark, const QString& text)
{
    if (mark.Format.isEmpty() || text.trimmed().isEmpty())
        return std::nullopt;
    if (mark.HasNumericFormat()) {
        if (NumberAsTyped(text))
            return std::nullopt;
        return QStringLiteral("\"%1\" ist keine Zahl: im Feld \"%2\" wird nichts gedruckt.").arg(text, mark.Name);
    }
    static const QRegularExpression digit(QStringLiteral("\\d"));
    if (!text.contains(digit) || StrToDateTimeValue(text))
        return std::nullopt;
    return QStringLiteral("\"%1\" ist kein gültiges Datum: im Feld \"%2\" wird der Text gedruckt, wie er dasteht.")
        .arg(text, mark.Name);
}

} // namespace blw
