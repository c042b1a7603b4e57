#pragma once
#include <QDialog>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
namespace nvx {
class TEditEx;
class TNVXIntEdit;
class TNVXBitBtn;
} // namespace nvx

// The settings dialog: where the database lies (a file, or a file on a
// Firebird server), the switches of filling in and of the update check,
// and the designer's snap distance and picture compression. Closing it
// with OK reopens the database, even when its name did not change.
class TfrmSettings : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSettings(QWidget* owner = nullptr);

    // The data module's values into the controls.
    void LoadSettings();
    // The connection string the controls make.
    QString ConnectionString() const;

    // A connection string split into server and file: the server is the
    // text before the first ":" when that colon is at the third character
    // or later, otherwise there is none.
    static void SplitConnectionString(const QString& connection, QString& server, QString& file);
    static QString JoinConnectionString(const QString& server, const QString& file);
    // A file of this computer becomes an absolute path ("~" is the home
    // folder, a relative path lies in the data folder); on a server only a
    // bare file name goes into the data folder. A name without an extension
    // gets ".fdb". Empty stays empty.
    static QString NormaliseFileName(const QString& text, bool onServer = false);

    void done(int result) override;

    QGroupBox* grbxDatabase;
    QLabel* lblServer;
    nvx::TEditEx* edtServer;
    QLabel* lblFile;
    nvx::TEditEx* edtFile;
    QGroupBox* grbxCommon;
    QCheckBox* cbxEnterAsTab;
    QCheckBox* cbxShowFillOutTable;
    QGroupBox* grbxUpdate;
    QCheckBox* cbxCheckForUpdate;
    QGroupBox* grbxDesigner;
    QLabel* lblSnap;
    nvx::TNVXIntEdit* edtSnap;
    QLabel* lblCompression;
    nvx::TNVXIntEdit* edtCompression;
    nvx::TNVXBitBtn* btnUbernehmen;
    nvx::TNVXBitBtn* btnAbbrechen;

private:
    void edtFileButtonClick();
    void edtServerButtonClick();
    void normaliseFile();
    void storeSettings();
};

// Runs the settings dialog; true when it was closed with OK (the database
// has then been reopened).
bool EditSettings(QWidget* owner);
