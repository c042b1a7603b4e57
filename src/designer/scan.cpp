/*
 * Scans one image through the SANE library, which is opened with dlopen at run time rather than
 * linked. TSaneConnection::Load resolves every entry point into Impl and returns nullptr if the
 * library or any symbol is missing. Devices initialises the library on first use and lists the
 * scanners. ScanPicture chains the steps: it loads the library, lists the devices, lets
 * TfrmScanSource choose one, and then runs TfrmScan. TfrmScan opens the device and shows the
 * options it finds; on Scan it sets them and reads the image on a worker thread while events keep
 * being processed. The device handle is closed when TfrmScan is destroyed, before the connection
 * that calls sane_exit.
 */
#include "scan.h"
#include "support/widgets/application.h"
#include "support/dialogservice.h"
#include "support/exception.h"
#include "support/widgets/nvxbitbtn.h"
#include "support/widgets/nvxedit.h"
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QVBoxLayout>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <future>
#include <sane/sane.h>
#include <sane/saneopts.h>

namespace {

// The file dlopen loads; setLibraryName changes it for connections loaded afterwards.
QString g_libraryName = QStringLiteral("libsane.so.1");

// Runs f on a thread of its own and keeps the window answering meanwhile.
template <typename F>
auto OffUiThread(F f)
{
    // Polls every 10 ms and processes events between polls, so user input, including further
    // clicks, is handled while f runs. future.get returns f's result or rethrows its exception.
    auto future = std::async(std::launch::async, std::move(f));
    while (future.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return future.get();
}

void PlainMessage(const QString& text)
{
    nvx::DialogService::showMessage(nvx::TMsgDlgType::mtCustom, nvx::StandardCaption(nvx::TMsgDlgType::mtCustom), text,
                                    {nvx::TMsgDlgBtn::mbOK}, nvx::TMsgDlgBtn::mbOK);
}

} // namespace

// The entry points of the library.
struct TSaneConnection::Impl {
    // lib is the dlopen handle, closed by the destructor. initialised is set only after a
    // successful sane_init, so the destructor calls sane_exit only then.
    void* lib = nullptr;
    bool initialised = false;
    // decltype gives each pointer the exact type of the SANE function loaded into it.
    decltype(&sane_init) init = nullptr;
    decltype(&sane_exit) exit = nullptr;
    decltype(&sane_get_devices) get_devices = nullptr;
    decltype(&sane_open) open = nullptr;
    decltype(&sane_close) close = nullptr;
    decltype(&sane_get_option_descriptor) get_option_descriptor = nullptr;
    decltype(&sane_control_option) control_option = nullptr;
    decltype(&sane_get_parameters) get_parameters = nullptr;
    decltype(&sane_start) start = nullptr;
    decltype(&sane_read) read = nullptr;
    decltype(&sane_cancel) cancel = nullptr;
    decltype(&sane_strstatus) strstatus = nullptr;

    // Turns a status code into text through the library's sane_strstatus.
    QString Error(SANE_Status status) const { return QString::fromLocal8Bit(strstatus(status)); }
};

void TSaneConnection::setLibraryName(const QString& name)
{
    g_libraryName = name;
}

TSaneConnection::TSaneConnection() : d(new Impl) { }

std::unique_ptr<TSaneConnection> TSaneConnection::Load()
{
    // RTLD_NOW resolves all symbols at load, so a library with unresolved symbols fails here.
    // RTLD_LOCAL keeps its symbols out of the global namespace.
    void* lib = dlopen(g_libraryName.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return nullptr;
    std::unique_ptr<TSaneConnection> c(new TSaneConnection);
    Impl& d = *c->d;
    d.lib = lib;
    bool ok = true;
    // Casts dlsym's result to the pointer's own type and folds success into ok. All symbols are
    // still looked up after one fails.
    auto sym = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
        ok = ok && fn;
    };
    sym(d.init, "sane_init");
    sym(d.exit, "sane_exit");
    sym(d.get_devices, "sane_get_devices");
    sym(d.open, "sane_open");
    sym(d.close, "sane_close");
    sym(d.get_option_descriptor, "sane_get_option_descriptor");
    sym(d.control_option, "sane_control_option");
    sym(d.get_parameters, "sane_get_parameters");
    sym(d.start, "sane_start");
    sym(d.read, "sane_read");
    sym(d.cancel, "sane_cancel");
    sym(d.strstatus, "sane_strstatus");
    if (!ok)
        return nullptr; // the destructor closes the library
    return c;
}

TSaneConnection::~TSaneConnection()
{
    // sane_exit must run before dlclose, since exit points into the library that dlclose unloads.
    if (d->initialised)
        d->exit();
    if (d->lib)
        dlclose(d->lib);
}

QList<TSaneConnection::Device> TSaneConnection::Devices()
{
    Impl& i = *d;
    // The lambda holds Impl by reference; OffUiThread waits for it, so the reference stays valid.
    return OffUiThread([&i] {
        QList<Device> list;
        // sane_init runs on the first call only. A failed init returns an empty list and is tried
        // again on the next call.
        if (!i.initialised) {
            SANE_Int version = 0;
            if (i.init(&version, nullptr) != SANE_STATUS_GOOD)
                return list;
            i.initialised = true;
        }
        const SANE_Device** devices = nullptr;
        // SANE_FALSE for local_only asks for network devices as well as local ones.
        if (i.get_devices(&devices, SANE_FALSE) != SANE_STATUS_GOOD || !devices)
            return list;
        // The device array ends with a null pointer.
        for (int k = 0; devices[k]; ++k) {
            const SANE_Device* dev = devices[k];
            // The caption reads "vendor model (name)"; the name alone is what sane_open needs.
            list << Device{QString::fromLocal8Bit(dev->name),
                           QStringLiteral("%1 %2 (%3)")
                               .arg(QString::fromLocal8Bit(dev->vendor), QString::fromLocal8Bit(dev->model),
                                    QString::fromLocal8Bit(dev->name))};
        }
        return list;
    });
}

// ---- source selection ----

TfrmScanSource::TfrmScanSource(const QList<TSaneConnection::Device>& devices, QWidget* parent)
    : QDialog(parent), m_devices(devices)
{
    setWindowTitle(QStringLiteral("Quelle auswählen"));
    lbxDevices = new QListWidget;
    // Rows keep the order of m_devices, so DeviceName maps the current row back by index.
    for (const auto& dev : devices)
        lbxDevices->addItem(dev.caption);
    if (!devices.isEmpty())
        lbxDevices->setCurrentRow(0);
    btnOk = new nvx::TNVXBitBtn(nvx::TButtonType::btnUebernehmen, QStringLiteral("Auswählen"));
    btnAbbrechen = new nvx::TNVXBitBtn(nvx::TButtonType::btnAbbrechen, QStringLiteral("Abbrechen"));
    btnOk->setDefault(true);
    // With no devices Ok stays disabled and the label says no scanner was found.
    btnOk->setEnabled(!devices.isEmpty());
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnAbbrechen);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(devices.isEmpty() ? QStringLiteral("Es wurde kein Scanner gefunden.") : QStringLiteral("Quellen:")));
    layout->addWidget(lbxDevices, 1);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    connect(lbxDevices, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    resize(360, 240);
}

QString TfrmScanSource::DeviceName() const
{
    // No current row gives an empty name, which ScanPicture treats as a cancel.
    const int row = lbxDevices->currentRow();
    return row >= 0 && row < m_devices.size() ? m_devices[row].name : QString();
}

// ---- the scan dialog ----

namespace {

// The options of an open device that the dialog shows.
struct Options {
    // Option numbers on the device; -1 means it has no active, settable option of that name.
    int resolution = -1, mode = -1, tlx = -1, tly = -1, brx = -1, bry = -1;
};

Options FindOptions(TSaneConnection::Impl& i, SANE_Handle h)
{
    Options o;
    // Option 0 holds the option count by SANE convention, so the scan starts at 1 and ends at the
    // first null descriptor.
    for (int n = 1;; ++n) {
        const SANE_Option_Descriptor* od = i.get_option_descriptor(h, n);
        if (!od)
            break;
        // Inactive or read-only options are skipped and stay -1, so the dialog neither shows nor
        // sets them.
        if (!od->name || !SANE_OPTION_IS_ACTIVE(od->cap) || !SANE_OPTION_IS_SETTABLE(od->cap))
            continue;
        const QByteArray name(od->name);
        if (name == SANE_NAME_SCAN_RESOLUTION)
            o.resolution = n;
        else if (name == SANE_NAME_SCAN_MODE)
            o.mode = n;
        else if (name == SANE_NAME_SCAN_TL_X)
            o.tlx = n;
        else if (name == SANE_NAME_SCAN_TL_Y)
            o.tly = n;
        else if (name == SANE_NAME_SCAN_BR_X)
            o.brx = n;
        else if (name == SANE_NAME_SCAN_BR_Y)
            o.bry = n;
    }
    return o;
}

double FromWord(const SANE_Option_Descriptor* od, SANE_Word w)
{
    // SANE_TYPE_FIXED words hold fixed-point values with 16 fractional bits, so SANE_UNFIX(65536)
    // is 1.0. Other types are read as plain integers.
    return od->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
}

SANE_Word ToWord(const SANE_Option_Descriptor* od, double v)
{
    return od->type == SANE_TYPE_FIXED ? SANE_FIX(v) : SANE_Word(std::lround(v));
}

double GetNumber(TSaneConnection::Impl& i, SANE_Handle h, int n)
{
    SANE_Word w = 0;
    // Reads into a single SANE_Word, so this suits only single-valued int or fixed options. w is 0
    // if nothing is written.
    i.control_option(h, n, SANE_ACTION_GET_VALUE, &w, nullptr);
    return FromWord(i.get_option_descriptor(h, n), w);
}

void SetNumber(TSaneConnection::Impl& i, SANE_Handle h, int n, double v)
{
    // A negative n, an option the device lacks, does nothing.
    if (n < 0)
        return;
    SANE_Word w = ToWord(i.get_option_descriptor(h, n), v);
    i.control_option(h, n, SANE_ACTION_SET_VALUE, &w, nullptr);
}

// The resolutions to offer: the device's list, or the usual steps within its range.
QList<int> Resolutions(const SANE_Option_Descriptor* od)
{
    QList<int> out;
    if (od->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        // The first word of a word list is its length, and the values follow it.
        const SANE_Word* list = od->constraint.word_list;
        for (int k = 1; k <= list[0]; ++k)
            out << int(std::lround(FromWord(od, list[k])));
    } else if (od->constraint_type == SANE_CONSTRAINT_RANGE) {
        const double lo = FromWord(od, od->constraint.range->min), hi = FromWord(od, od->constraint.range->max);
        // For a range of 50..600 this offers 75, 100, 150, 200, 300, 400 and 600. Any other
        // constraint type gives an empty list.
        for (int r : {75, 100, 150, 200, 300, 400, 600, 1200})
            if (r >= lo && r <= hi)
                out << r;
    }
    return out;
}

// Reads one scanned image; frames of a three-pass scanner are merged.
QImage ReadImage(TSaneConnection::Impl& i, SANE_Handle h, std::atomic<bool>& cancel, std::atomic<int>& percent,
                 QString& error)
{
    // Each frame is read the same way: start it, check its parameters, read all its bytes, then
    // write its samples into the RGB32 image. The loop ends after the frame marked last_frame.
    // cancel is polled before every read, and percent is updated for the UI thread. Errors return
    // a null image with error set, except a cancel, which leaves error empty.
    QImage image;
    for (;;) {
        SANE_Status st = i.start(h);
        if (st != SANE_STATUS_GOOD) {
            error = i.Error(st);
            return {};
        }
        SANE_Parameters p;
        i.get_parameters(h, &p);
        // Only positive sizes and depths of 1, 8 and 16 are handled; anything else cancels the
        // scan with an error.
        if (p.lines <= 0 || p.pixels_per_line <= 0 || (p.depth != 1 && p.depth != 8 && p.depth != 16)) {
            i.cancel(h);
            error = QStringLiteral("Der Scanner liefert ein Bildformat, das nicht unterstützt wird.");
            return {};
        }
        if (image.isNull()) {
            // The image is sized from the first frame; later frames of a three-pass scan write
            // into the same image.
            image = QImage(p.pixels_per_line, p.lines, QImage::Format_RGB32);
            // Gray and RGB frames overwrite all three channels. For RED, GREEN and BLUE frames the
            // black fill leaves channels not yet read at 0.
            image.fill(p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB ? Qt::white : Qt::black);
        }
        QByteArray data;
        data.reserve(qsizetype(p.bytes_per_line) * p.lines);
        std::vector<SANE_Byte> buf(65536);
        // Reading 1 MB of 4 MB gives 25. A total of 0 gives 0, and the value is capped at 100.
        const qint64 total = qint64(p.bytes_per_line) * p.lines;
        for (;;) {
            // Checked between reads, so a cancel takes effect once the current read returns.
            if (cancel) {
                i.cancel(h);
                return {};
            }
            SANE_Int len = 0;
            st = i.read(h, buf.data(), SANE_Int(buf.size()), &len);
            // EOF ends this frame, not the whole scan.
            if (st == SANE_STATUS_EOF)
                break;
            if (st != SANE_STATUS_GOOD) {
                i.cancel(h);
                error = i.Error(st);
                return {};
            }
            data.append(reinterpret_cast<const char*>(buf.data()), len);
            percent = int(std::min<qint64>(100, total ? 100 * data.size() / total : 0));
        }
        const int channels = p.format == SANE_FRAME_RGB ? 3 : 1;
        const int bytesPer = p.depth == 16 ? 2 : 1;
        // Stops at the last complete line received, so rows never sent keep their fill colour.
        for (int y = 0; y < image.height() && (y + 1) * qint64(p.bytes_per_line) <= data.size(); ++y) {
            const auto* line = reinterpret_cast<const uchar*>(data.constData()) + qint64(y) * p.bytes_per_line;
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // At depth 1, pixel x is a bit with the most significant bit first: x = 10 reads
                // byte 1 with mask 0x80 >> 2 = 0x20. Otherwise the byte offset is (x * channels +
                // c) * bytesPer, which for 16 bits takes the first byte of each sample.
                auto sample = [&](int c) -> int {
                    if (p.depth == 1)
                        return (line[x / 8] & (0x80 >> (x % 8))) ? 0 : 255; // 1 is black
                    return line[(x * channels + c) * bytesPer]; // high byte first for 16 bits
                };
                // The channels already in the image, kept by the single-colour frames.
                const int r = qRed(out[x]), g = qGreen(out[x]), b = qBlue(out[x]);
                switch (p.format) {
                case SANE_FRAME_GRAY: {
                    const int v = sample(0);
                    out[x] = qRgb(v, v, v);
                    break;
                }
                case SANE_FRAME_RGB:
                    out[x] = qRgb(sample(0), sample(1), sample(2));
                    break;
                case SANE_FRAME_RED:
                    out[x] = qRgb(sample(0), g, b);
                    break;
                case SANE_FRAME_GREEN:
                    out[x] = qRgb(r, sample(0), b);
                    break;
                case SANE_FRAME_BLUE:
                    out[x] = qRgb(r, g, sample(0));
                    break;
                }
            }
        }
        if (p.last_frame)
            break;
    }
    i.cancel(h); // ends the scan after this one image
    return image;
}

} // namespace

TfrmScan::TfrmScan(TSaneConnection& sane, const QString& deviceName, int jpegQuality, QWidget* parent)
    : QDialog(parent), m_sane(sane), m_quality(jpegQuality)
{
    setWindowTitle(QStringLiteral("Scannen"));
    TSaneConnection::Impl& i = *sane.d;
    const QByteArray name = deviceName.toLocal8Bit();
    SANE_Status status = SANE_STATUS_GOOD;
    // sane_open can take a while, so it runs off the UI thread. status is captured by reference
    // and read after OffUiThread returns.
    SANE_Handle h = OffUiThread([&] {
        SANE_Handle handle = nullptr;
        status = i.open(name.constData(), &handle);
        return handle;
    });
    // On failure m_handle is never set. The constructor throws, so the destructor does not run.
    if (status != SANE_STATUS_GOOD || !h)
        throw nvx::Exception(
            QStringLiteral("Der Scanner %1 konnte nicht geöffnet werden: %2").arg(deviceName, i.Error(status)));
    m_handle = h;

    cobxResolution = new QComboBox;
    cobxMode = new QComboBox;
    edtLeft = new nvx::TNVXNumEdit;
    edtTop = new nvx::TNVXNumEdit;
    edtRight = new nvx::TNVXNumEdit;
    edtBottom = new nvx::TNVXNumEdit;
    auto* form = new QFormLayout;
    const Options o = FindOptions(i, h);
    if (o.resolution >= 0) {
        const double current = GetNumber(i, h, o.resolution);
        for (int r : Resolutions(i.get_option_descriptor(h, o.resolution)))
            cobxResolution->addItem(QStringLiteral("%1 dpi").arg(r), r);
        // Preselects the device's current resolution when it is listed, or else 300 dpi. If
        // neither is listed the index is -1, the current data reads as 0, and btnScanClick leaves
        // the resolution alone.
        const int at = cobxResolution->findData(int(std::lround(current)));
        cobxResolution->setCurrentIndex(at >= 0 ? at : cobxResolution->findData(300));
        form->addRow(QStringLiteral("Auflösung"), cobxResolution);
    }
    if (o.mode >= 0) {
        const SANE_Option_Descriptor* od = i.get_option_descriptor(h, o.mode);
        // Only colour and gray modes are offered, each carrying the device's own mode string. With
        // neither, the row is hidden and no mode is set.
        if (od->constraint_type == SANE_CONSTRAINT_STRING_LIST) {
            for (int k = 0; od->constraint.string_list[k]; ++k) {
                const QByteArray m(od->constraint.string_list[k]);
                if (m == SANE_VALUE_SCAN_MODE_COLOR)
                    cobxMode->addItem(QStringLiteral("Farbe"), m);
                else if (m == SANE_VALUE_SCAN_MODE_GRAY)
                    cobxMode->addItem(QStringLiteral("Graustufen"), m);
            }
        }
        if (cobxMode->count() > 0)
            form->addRow(QStringLiteral("Modus"), cobxMode);
    }
    // The area edits are shown only when all four corner options exist. They are filled with the
    // device's current values at one decimal.
    const bool hasArea = o.tlx >= 0 && o.tly >= 0 && o.brx >= 0 && o.bry >= 0;
    if (hasArea) {
        const std::pair<nvx::TNVXNumEdit*, int> area[] = {
            {edtLeft, o.tlx}, {edtTop, o.tly}, {edtRight, o.brx}, {edtBottom, o.bry}};
        for (auto [edit, n] : area) {
            edit->setDecimals(1);
            edit->setValue(GetNumber(i, h, n));
        }
        auto* row1 = new QHBoxLayout;
        row1->addWidget(edtLeft);
        row1->addWidget(new QLabel(QStringLiteral("x")));
        row1->addWidget(edtTop);
        row1->addWidget(new QLabel(QStringLiteral("mm")));
        auto* row2 = new QHBoxLayout;
        row2->addWidget(edtRight);
        row2->addWidget(new QLabel(QStringLiteral("x")));
        row2->addWidget(edtBottom);
        row2->addWidget(new QLabel(QStringLiteral("mm")));
        form->addRow(QStringLiteral("Links oben"), row1);
        form->addRow(QStringLiteral("Rechts unten"), row2);
    }
    progress = new QProgressBar;
    progress->setRange(0, 100);
    progress->setValue(0);
    lblStatus = new QLabel(QStringLiteral("Gerät: %1").arg(deviceName));
    btnScan = new nvx::TNVXBitBtn(nvx::TButtonType::btnScannen, QStringLiteral("Scannen"));
    btnAbbrechen = new nvx::TNVXBitBtn(nvx::TButtonType::btnAbbrechen, QStringLiteral("Abbrechen"));
    btnScan->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnScan);
    buttons->addWidget(btnAbbrechen);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblStatus);
    layout->addLayout(form);
    layout->addWidget(progress);
    layout->addLayout(buttons);
    connect(btnScan, &QPushButton::clicked, this, &TfrmScan::btnScanClick);
    connect(btnAbbrechen, &QPushButton::clicked, this, &TfrmScan::Cancel);
}

TfrmScan::~TfrmScan()
{
    // Closing the handle uses the connection, which must outlive this dialog; ScanPicture declares
    // it first.
    m_cancel = true;
    if (m_handle)
        m_sane.d->close(m_handle);
}

void TfrmScan::Cancel()
{
    // While scanning, the button only raises m_cancel, which ReadImage polls. The dialog closes
    // only when idle.
    if (m_scanning) {
        m_cancel = true; // the scan stops and the dialog stays
        return;
    }
    reject();
}

void TfrmScan::btnScanClick()
{
    // The wait loop below processes events, so a second Scan click can arrive here and is ignored.
    if (m_scanning)
        return;
    TSaneConnection::Impl& i = *m_sane.d;
    auto h = static_cast<SANE_Handle>(m_handle);
    const Options o = FindOptions(i, h);
    // The widgets are read on the UI thread before the worker starts, and the worker sees only
    // these copies. Empty combos give -1 and an empty mode, which skip those settings.
    const double resolution = cobxResolution->count() ? cobxResolution->currentData().toDouble() : -1;
    const QByteArray mode = cobxMode->count() ? cobxMode->currentData().toByteArray() : QByteArray();
    const double area[] = {edtLeft->Value(), edtTop->Value(), edtRight->Value(), edtBottom->Value()};
    m_scanning = true;
    m_cancel = false;
    btnScan->setEnabled(false);
    lblStatus->setText(QStringLiteral("Scanne..."));
    std::atomic<int> percent{0};
    QString error;
    // Captures the locals by reference; the wait loop below keeps them alive until the worker
    // ends.
    auto future = std::async(std::launch::async, [&, o] {
        if (o.mode >= 0 && !mode.isEmpty()) {
            QByteArray value = mode;
            // SANE string options take a buffer of the option's size. The copy is zero-padded to
            // at least that size and always keeps a terminating zero.
            value.resize(std::max<qsizetype>(i.get_option_descriptor(h, o.mode)->size, mode.size() + 1));
            i.control_option(h, o.mode, SANE_ACTION_SET_VALUE, value.data(), nullptr);
        }
        if (resolution > 0)
            SetNumber(i, h, o.resolution, resolution);
        if (o.tlx >= 0 && o.tly >= 0 && o.brx >= 0 && o.bry >= 0) {
            SetNumber(i, h, o.tlx, area[0]);
            SetNumber(i, h, o.tly, area[1]);
            SetNumber(i, h, o.brx, area[2]);
            SetNumber(i, h, o.bry, area[3]);
        }
        return ReadImage(i, h, m_cancel, percent, error);
    });
    // Copies percent to the bar every 20 ms; processing events keeps Cancel working during the
    // scan.
    while (future.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        progress->setValue(percent);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    const QImage image = future.get();
    m_scanning = false;
    btnScan->setEnabled(true);
    progress->setValue(image.isNull() ? 0 : 100);
    // A null image after a cancel just shows "Abgebrochen." Otherwise the error text is thrown and
    // the dialog stays open.
    if (image.isNull()) {
        lblStatus->setText(m_cancel ? QStringLiteral("Abgebrochen.") : QStringLiteral("Fehler beim Scannen."));
        if (!m_cancel)
            throw nvx::Exception(QStringLiteral("Beim Scannen ist ein Fehler aufgetreten: %1").arg(error));
        return;
    }
    m_picture = blw::TPicture::FromImageAsJpeg(image, m_quality);
    accept();
}

std::optional<blw::TPicture> ScanPicture(QWidget* parent, int jpegQuality)
{
    // Without a loadable library, the user gets a plain message and no picture.
    std::unique_ptr<TSaneConnection> sane = TSaneConnection::Load();
    if (!sane) {
        PlainMessage(QStringLiteral("Twain is not installed."));
        return std::nullopt;
    }
    // The wait cursor covers device listing. Devices keeps events running while the library
    // searches.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QList<TSaneConnection::Device> devices = sane->Devices();
    QApplication::restoreOverrideCursor();
    TfrmScanSource source(devices, parent);
    // An empty device name, for example with no scanner found, counts as a cancel.
    if (nvx::DialogService::execDialog(&source) != QDialog::Accepted || source.DeviceName().isEmpty())
        return std::nullopt;
    // Throws nvx::Exception out of ScanPicture when the device cannot be opened.
    TfrmScan scan(*sane, source.DeviceName(), jpegQuality, parent);
    if (nvx::DialogService::execDialog(&scan) != QDialog::Accepted)
        return std::nullopt;
    // The picture is copied into the optional before scan and then sane are destroyed.
    return scan.Picture();
}
