#pragma once
// The fields of a fillable PDF file, as its pages show them: every widget
// of a text field or check box with where it lies on the page and what its
// field dictionary (with the values it inherits from parent fields and from
// the document's form dictionary) says about the text inside.

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <vector>

namespace blw {

enum class TPdfFieldKind { Text, CheckBox };

// One widget. Rect is in millimetres from the top left corner of the page
// as it is displayed (crop box, /Rotate applied), like a form page.
struct TPdfWidget {
    TPdfFieldKind Kind = TPdfFieldKind::Text;
    // The fully qualified field name, decoded; widgets of one field share it.
    QString Name;
    QRectF Rect;
    // /Q: 0 left, 1 centred, 2 right.
    int Quadding = 0;
    // /MaxLen; 0 when there is none.
    int MaxLength = 0;
    // The comb flag, only where it is valid: with a maximum length and
    // neither multi-line, password nor file selection.
    bool Comb = false;
    bool Multiline = false;
    // The font of the default appearance (/DA): its resource name ("Helv")
    // and size in points; 0 for automatic size, and also when there is no
    // default appearance at all.
    QString FontName;
    double FontSize = 0;
};

// The widgets of one page, in the order of the page's annotations.
using TPdfPageWidgets = std::vector<TPdfWidget>;

// Reads the widgets of every page of a PDF file held in memory, one entry
// per page. Widgets that are hidden, of other field kinds (radio buttons,
// push buttons, lists, signatures) or without area are left out. Throws
// nvx::Exception with a German message for data that is no readable PDF.
std::vector<TPdfPageWidgets> ReadPdfWidgets(const QByteArray& pdf);

// The PDF file without the widgets of its fields and without its form, for
// a background that shows what is printed on the paper but no field and no
// value filled in. Other annotations stay. Throws as ReadPdfWidgets.
QByteArray WithoutWidgets(const QByteArray& pdf);

// The font name and size of a default appearance string such as
// "/Helv 10 Tf 0 g"; size 0 for automatic size or when there is none.
void ParseDefaultAppearance(const QString& da, QString& fontName, double& fontSize);

} // namespace blw
