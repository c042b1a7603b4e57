#pragma once
#include "model/picture.h"
#include <QDialog>
#include <QImage>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
namespace nvx {
class TNVXBitBtn;
class TNVXNumEdit;
} // namespace nvx

// The scanner library, loaded at run time. Every call into it runs off the
// user-interface thread while the window keeps answering.
class TSaneConnection {
public:
    // Loads the library; nullptr when it cannot be loaded.
    static std::unique_ptr<TSaneConnection> Load();
    // The library file to load (tests point it elsewhere).
    static void setLibraryName(const QString& name);
    ~TSaneConnection();

    struct Device {
        QString name;
        QString caption; // vendor, model and kind
    };
    QList<Device> Devices();

    struct Impl;
    std::unique_ptr<Impl> d;

private:
    TSaneConnection();
};

// Chooses one of the scanners found.
class TfrmScanSource : public QDialog {
    Q_OBJECT
public:
    TfrmScanSource(const QList<TSaneConnection::Device>& devices, QWidget* parent = nullptr);
    QString DeviceName() const;

    QListWidget* lbxDevices;
    nvx::TNVXBitBtn* btnOk;
    nvx::TNVXBitBtn* btnAbbrechen;

private:
    QList<TSaneConnection::Device> m_devices;
};

// Our own dialog in place of the scanner's user interface: resolution,
// colour or grey, scan area where the device has them, and the scan with
// its progress. The scanned image becomes a baseline JPEG of the quality.
class TfrmScan : public QDialog {
    Q_OBJECT
public:
    // Opens the device; throws nvx::Exception when that fails.
    TfrmScan(TSaneConnection& sane, const QString& deviceName, int jpegQuality, QWidget* parent = nullptr);
    ~TfrmScan() override;

    const blw::TPicture& Picture() const { return m_picture; }

    QComboBox* cobxResolution;
    QComboBox* cobxMode;
    nvx::TNVXNumEdit* edtLeft;
    nvx::TNVXNumEdit* edtTop;
    nvx::TNVXNumEdit* edtRight;
    nvx::TNVXNumEdit* edtBottom;
    QProgressBar* progress;
    QLabel* lblStatus;
    nvx::TNVXBitBtn* btnScan;
    nvx::TNVXBitBtn* btnAbbrechen;

public slots:
    void btnScanClick();

private:
    void Cancel();

    TSaneConnection& m_sane;
    void* m_handle = nullptr;
    int m_quality;
    blw::TPicture m_picture;
    std::atomic<bool> m_cancel{false};
    bool m_scanning = false;
};

// The whole road: load the library ("Twain is not installed." when it is
// missing), choose the source, scan. Nothing when cancelled at any step.
std::optional<blw::TPicture> ScanPicture(QWidget* parent, int jpegQuality);
