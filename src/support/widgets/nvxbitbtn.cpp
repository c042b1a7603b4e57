/*
 * Maps each stock button type to a German caption and a glyph resource name through one fixed
 * table, and builds glyph buttons on top of that table. TNVXCustomBitBtn holds a PNG picture and a
 * bitmap strip and turns them into the button's icon; the PNG takes precedence when both are set.
 * TNVXBitBtn takes its resource name from the stock type, or from a freely set name for btnCustom.
 * It loads the picture in the glyph size that its current width and height call for, and loads it
 * again when a resize crosses into another size. Its shown text is worked out again from
 * ButtonText, DefaultCaption and the stored caption whenever one of them changes.
 */
#include "nvxbitbtn.h"
#include "support/glyphs.h"
#include <QResizeEvent>
#include <algorithm>
#include <array>

namespace nvx {

namespace {

// One table row: the type it describes, its caption as UTF-8 with the "&" accelerator marker, and
// the resource name handed to the picture lookup. Several types share a resource, such as
// btnSchliessen and btnBeenden.
struct StockEntry {
    TButtonType type;
    const char* caption;
    const char* resource;
};

// The stock types with their standard captions and glyph resources.
const std::array<StockEntry, 54> kStock = {{
    {TButtonType::btnCustom, "", ""},
    {TButtonType::btnAbbrechen, "&Abbrechen", "BTNABBRECHEN"},
    {TButtonType::btnAktualisieren, "&Aktualisieren", "BTNAKTUALISIEREN"},
    {TButtonType::btnAnlegen, "&Anlegen", "BTNANLEGEN"},
    {TButtonType::btnArchivieren, "&Archivieren", "BTNARCHIVIEREN"},
    {TButtonType::btnAusschneiden, "&Ausschneiden", "BTNAUSSCHNEIDEN"},
    {TButtonType::btnBaumansicht, "&Baumansicht", "BTNBAUMANSICHT"},
    {TButtonType::btnBearbeiten, "&Bearbeiten", "BTNBEARBEITEN"},
    {TButtonType::btnBeenden, "&Beenden", "BTNBEENDEN"},
    {TButtonType::btnDrucken, "&Drucken", "BTNDRUCKEN"},
    {TButtonType::btnDruckoptionen, "&Druckoptionen", "BTNDRUCKOPTIONEN"},
    {TButtonType::btnEinfuegen, "&Einfügen", "BTNEINFUEGEN"},
    {TButtonType::btnEMail, "&Email", "BTNEMAIL"},
    {TButtonType::btnErster, "&Erster Datensatz", "BTNERSTER"},
    {TButtonType::btnExcel, "&Exceldatei", "BTNEXCEL"},
    {TButtonType::btnExportieren, "&Exportieren", "BTNEXPORTIEREN"},
    {TButtonType::btnFiltern, "&Filtern", "BTNFILTERN"},
    {TButtonType::btnHilfe, "&Hilfe", "BTNHILFE"},
    {TButtonType::btnImportieren, "&Importieren", "BTNIMPORTIEREN"},
    {TButtonType::btnInformation, "&Information", "BTNINFORMATION"},
    {TButtonType::btnInternet, "&Internet", "BTNINTERNET"},
    {TButtonType::btnKalender, "&Kalender", "BTNKALENDER"},
    {TButtonType::btnKopieren, "&Kopieren", "BTNKOPIEREN"},
    {TButtonType::btnLetzter, "&Letzter Datensatz", "BTNLETZTER"},
    {TButtonType::btnListedrucken, "&Liste drucken", "BTNDRUCKEN"},
    {TButtonType::btnLoeschen, "&Löschen", "BTNLOESCHEN"},
    {TButtonType::btnNaechster, "&Nächster Datensatz", "BTNNAECHSTER"},
    {TButtonType::btnNotizen, "&Notizen", "BTNNOTIZEN"},
    {TButtonType::btnOeffnen, "&Öffnen", "BTNOEFFNEN"},
    {TButtonType::btnRechner, "&Rechner", "BTNRECHNER"},
    {TButtonType::btnScannen, "&Scannen", "BTNSCANNEN"},
    {TButtonType::btnSchliessen, "&Schließen", "BTNBEENDEN"},
    {TButtonType::btnSchriftart, "&Schriftart", "BTNSCHRIFTART"},
    {TButtonType::btnSenden, "&Senden", "BTNSENDEN"},
    {TButtonType::btnSichern, "&Sichern", "BTNSICHERN"},
    {TButtonType::btnSpeichern, "&Speichern", "BTNSPEICHERN"},
    {TButtonType::btnSuchen, "&Suchen", "BTNSUCHEN"},
    {TButtonType::btnTeiltextsuche, "&Teiltextsuche", "BTNTEILTEXTSUCHE"},
    {TButtonType::btnTelefon, "&Telefon", "BTNTELEFON"},
    {TButtonType::btnUebernehmen, "&Übernehmen", "BTNUEBERNEHMEN"},
    {TButtonType::btnVorheriger, "&Vorheriger Datensatz", "BTNVORHERIGER"},
    {TButtonType::btnVorschau, "&Vorschau", "BTNVORSCHAU"},
    {TButtonType::btnWerkzeug, "&Werkzeug", "BTNWERKZEUG"},
    {TButtonType::btnWord, "&Word", "BTNWORD"},
    {TButtonType::btnBrennen, "&Brennen", "BTNBRENNEN"},
    {TButtonType::btnVerbuchen, "&Verbuchen", "BTNBEARBEITEN"},
    {TButtonType::btnStarten, "&Starten", "BTNUEBERNEHMEN"},
    {TButtonType::btnAktuallisieren, "&Aktualisieren", "BTNAKTUALISIEREN"},
    {TButtonType::btnHelfen, "&Hilfe", "BTNHILFE"},
    {TButtonType::btnLetzer, "&Letzter Datensatz", "BTNLETZTER"},
    {TButtonType::btnOben, "&Oben", "BTNTOP"},
    {TButtonType::btnHoch, "&Hoch", "BTNUP"},
    {TButtonType::btnRunter, "&Runter", "BTNDOWN"},
    {TButtonType::btnUnten, "&Unten", "BTNBOTTOM"},
}};

// Keeps the table exactly as long as the enumeration, so a type added without a row, or a row
// without a type, stops the build. Row order is not checked, and entry does not need it because it
// searches.
static_assert(static_cast<std::size_t>(TButtonType::btnUnten) + 1 == kStock.size());

// Finds the row by a linear search over the table. A type without a row yields the btnCustom row,
// whose caption and resource are both empty.
const StockEntry& entry(TButtonType type)
{
    const auto it = std::find_if(kStock.begin(), kStock.end(), [type](const StockEntry& e) { return e.type == type; });
    return it != kStock.end() ? *it : kStock[0];
}

} // namespace

QString ButtonTypeCaption(TButtonType type)
{
    // Decoded as UTF-8 because captions such as "&Löschen" and "&Schließen" hold umlauts and ß.
    return QString::fromUtf8(entry(type).caption);
}

QString ButtonTypeResource(TButtonType type)
{
    // The resource names in the table are plain ASCII, so Latin-1 decoding leaves them unchanged.
    return QString::fromLatin1(entry(type).resource);
}

int GlyphSizeFor(int width, int height)
{
    // Only the smaller side counts. A 75 x 25 button has side 25 and gets 16, a 100 x 40 button
    // gets 24, and a 48 x 48 button gets 32.
    const int side = std::min(width, height);
    if (side < 33)
        return 16;
    if (side <= 40)
        return 24;
    return 32;
}

// --- TNVXCustomBitBtn -------------------------------------------------------

TNVXCustomBitBtn::TNVXCustomBitBtn(QWidget* parent) : QPushButton(parent)
{
    // On this starting size the smaller side is 25, below 33, so a stock type set right after
    // construction loads the 16-pixel picture.
    resize(75, 25);
}

void TNVXCustomBitBtn::setGlyph(const QImage& glyph)
{
    m_glyph = glyph;
    updateIcon();
}

void TNVXCustomBitBtn::setNumGlyphs(int n)
{
    // The count is held to 1..4, so updateIcon's division by it cannot be by zero. For example, 0
    // becomes 1 and 7 becomes 4.
    m_numGlyphs = std::clamp(n, 1, 4);
    updateIcon();
}

void TNVXCustomBitBtn::setPngImage(const QImage& png)
{
    m_png = png;
    updateIcon();
}

void TNVXCustomBitBtn::setPngOptions(bool blendWhenDisabled, bool greyWhenDisabled)
{
    m_blendDisabled = blendWhenDisabled;
    m_greyDisabled = greyWhenDisabled;
    updateIcon();
}

void TNVXCustomBitBtn::updateIcon()
{
    // The PNG wins over the strip, and with neither set the icon is cleared. The strip's icon size
    // is one picture wide: a 64 x 16 strip holding 4 glyphs shows at 16 x 16.
    if (!m_png.isNull()) {
        setIcon(PngIcon(m_png, m_blendDisabled, m_greyDisabled));
        setIconSize(m_png.size());
    } else if (!m_glyph.isNull()) {
        setIcon(GlyphIcon(m_glyph, m_numGlyphs));
        setIconSize(QSize(m_glyph.width() / m_numGlyphs, m_glyph.height()));
    } else {
        setIcon(QIcon());
    }
    update();
}

// --- TNVXBitBtn ------------------------------------------------------------

TNVXBitBtn::TNVXBitBtn(QWidget* parent) : TNVXCustomBitBtn(parent) { }

TNVXBitBtn::TNVXBitBtn(TButtonType type, const QString& caption, QWidget* parent) : TNVXCustomBitBtn(parent)
{
    // The caption is stored before the type is set, so the updateCaption inside setButtonType
    // already sees it.
    m_caption = caption;
    setButtonType(type);
    updateCaption();
}

void TNVXBitBtn::setButtonType(TButtonType type)
{
    m_type = type;
    // btnCustom keeps the resource set through setGlyphResourceName and loads nothing here. A
    // stock type overwrites that name with the table's and reloads the picture.
    if (type != TButtonType::btnCustom) {
        m_resource = ButtonTypeResource(type);
        loadPicture();
    }
    updateCaption();
}

void TNVXBitBtn::setButtonText(bool on)
{
    m_buttonText = on;
    updateCaption();
}

void TNVXBitBtn::setDefaultCaption(bool on)
{
    m_defaultCaption = on;
    updateCaption();
}

void TNVXBitBtn::setCaption(const QString& caption)
{
    // With DefaultCaption on and a stock type, the new caption is dropped rather than stored.
    // Turning DefaultCaption off later shows the caption held before.
    if (m_defaultCaption && m_type != TButtonType::btnCustom)
        return;
    m_caption = caption;
    updateCaption();
}

void TNVXBitBtn::setGlyphResourceName(const QString& name)
{
    // Stock types own their resource name, so a name set here for them is ignored.
    if (m_type != TButtonType::btnCustom)
        return;
    m_resource = name;
    loadPicture();
}

void TNVXBitBtn::updateCaption()
{
    if (!m_buttonText)
        setText(QString());
    else if (m_defaultCaption && m_type != TButtonType::btnCustom)
        setText(ButtonTypeCaption(m_type));
    else
        setText(m_caption);
}

void TNVXBitBtn::loadPicture()
{
    const int size = GlyphSizeFor(width(), height());
    // The size is recorded whether or not a picture is found, so resizeEvent compares against the
    // size last asked for.
    m_loadedSize = size;
    const QString png = FindPictureResource(m_resource, TResourceKind::Png, size);
    // A PNG of that size replaces the strip. The strip is cleared first so that an earlier glyph
    // does not stay set behind the PNG.
    if (!png.isEmpty()) {
        setGlyph(QImage());
        setPngImage(QImage(png));
        return;
    }
    // With no PNG, the PNG is cleared so that updateIcon falls through to the strip.
    setPngImage(QImage());
    QImage glyph;
    LoadGlyph(glyph, m_resource, size);
    // The count is set before the glyph, so the final updateIcon, triggered by setGlyph, splits
    // the new strip by its own count.
    setNumGlyphs(GlyphCount(glyph));
    setGlyph(glyph);
}

void TNVXBitBtn::resizeEvent(QResizeEvent* event)
{
    // m_loadedSize stays 0 until a picture has been loaded, so a resize before any stock type or
    // resource is set loads nothing.
    TNVXCustomBitBtn::resizeEvent(event);
    // A button that grows into another glyph size takes the picture of that size.
    if (!m_resource.isEmpty() && m_loadedSize != 0 && GlyphSizeFor(width(), height()) != m_loadedSize)
        loadPicture();
}

} // namespace nvx
