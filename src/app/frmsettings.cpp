/*
 * Builds the settings dialog from four group boxes stacked in a vertical layout above the buttons.
 * LoadSettings fills the controls from the data module, and an accepted close writes them back.
 * The database location is split from the data module's connection string into a server part and a
 * file part, and the two are joined again for reopening. The file name is normalised when its
 * field is left and again just before storing. done guards the accepted close: both number edits
 * must pass their exit check and the file name must not be blank; only then does storeSettings
 * reopen the database and copy the switches and numbers.
 */
#include "frmsettings.h"
#include "data/databasefile.h"
#include "data/dmmain.h"
#include "support/widgets/application.h"
#include "support/dialogservice.h"
#include "support/widgets/editex.h"
#include "support/exception.h"
#include "support/folders.h"
#include "support/messages.h"
#include "support/widgets/nvxbitbtn.h"
#include "support/widgets/nvxedit.h"
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QGroupBox* groupBox(QWidget* parent, const QString& name, const QString& caption)
{
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(name);
    return g;
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
}

nvx::TEditEx* buttonEdit(QWidget* parent, const QString& name)
{
    auto* e = new nvx::TEditEx(parent);
    e->setObjectName(name);
    // The edit's button gets a fixed size of 20 by 22.
    e->EditButton()->resize(20, 22);
    return e;
}

// Range 0 to 100; start is what shows until LoadSettings overwrites it, for example 8 for the snap
// distance and 80 for compression.
nvx::TNVXIntEdit* numberEdit(QWidget* parent, const QString& name, int start)
{
    auto* e = new nvx::TNVXIntEdit(parent);
    e->setObjectName(name);
    e->setMin(0);
    e->setMax(100);
    e->setZahl(start);
    e->setMaximumWidth(80);
    return e;
}

} // namespace

TfrmSettings::TfrmSettings(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(QStringLiteral("Einstellungen bearbeiten"));
    // Set on the dialog, so its child widgets inherit the font.
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    setMinimumSize(580, 326);

    grbxDatabase = groupBox(this, "grbxDatabase", QStringLiteral(" Datenbank "));
    lblServer = new QLabel(QStringLiteral("Servername"), grbxDatabase);
    edtServer = buttonEdit(grbxDatabase, "edtServer");
    lblFile = new QLabel(QStringLiteral("Dateiname"), grbxDatabase);
    edtFile = buttonEdit(grbxDatabase, "edtFile");
    lblServer->setBuddy(edtServer);
    lblFile->setBuddy(edtFile);
    auto* db = new QGridLayout(grbxDatabase);
    db->addWidget(lblServer, 0, 0);
    db->addLayout(edtServer->WithButton(), 0, 1);
    db->addWidget(lblFile, 1, 0);
    db->addLayout(edtFile->WithButton(), 1, 1);
    // Only the edit column stretches, so the labels keep their width.
    db->setColumnStretch(1, 1);

    grbxCommon = groupBox(this, "grbxCommon", QStringLiteral(" Allgemein "));
    cbxEnterAsTab = checkBox(grbxCommon, "cbxEnterAsTab",
                             QStringLiteral("mit der Entertaste zur nächsten Eingabe springen (wie Tabtaste)"));
    cbxShowFillOutTable = checkBox(grbxCommon, "cbxShowFillOutTable", QStringLiteral("zum Ausfüllen Tabelle anzeigen"));
    auto* common = new QVBoxLayout(grbxCommon);
    common->addWidget(cbxEnterAsTab);
    common->addWidget(cbxShowFillOutTable);

    grbxUpdate = groupBox(this, "grbxUpdate", QStringLiteral(" Programmaktualisierung "));
    cbxCheckForUpdate = checkBox(
        grbxUpdate, "cbxCheckForUpdate",
        QStringLiteral("Automatisch auf neue Versionen prüfen und mit einem Hinweis anzeigen"));
    auto* update = new QVBoxLayout(grbxUpdate);
    update->addWidget(cbxCheckForUpdate);

    grbxDesigner = groupBox(this, "grbxDesigner", QStringLiteral(" Formulardesigner "));
    lblSnap = new QLabel(QStringLiteral("Raster"), grbxDesigner);
    edtSnap = numberEdit(grbxDesigner, "edtSnap", 8);
    lblCompression = new QLabel(QStringLiteral("Kompressionsrate"), grbxDesigner);
    edtCompression = numberEdit(grbxDesigner, "edtCompression", 80);
    lblSnap->setBuddy(edtSnap);
    lblCompression->setBuddy(edtCompression);
    auto* designer = new QGridLayout(grbxDesigner);
    designer->addWidget(lblSnap, 0, 0);
    designer->addWidget(edtSnap, 0, 1);
    designer->addWidget(lblCompression, 1, 0);
    designer->addWidget(edtCompression, 1, 1);
    // The empty third column takes the spare width, so the number edits stay narrow at the left.
    designer->setColumnStretch(2, 1);

    btnUbernehmen = new nvx::TNVXBitBtn(nvx::TButtonType::btnUebernehmen, QStringLiteral("Übernehmen"), this);
    btnUbernehmen->setObjectName(QStringLiteral("btnUbernehmen"));
    btnUbernehmen->setMinimumSize(100, 25);
    btnUbernehmen->setDefault(true);
    connect(btnUbernehmen, &QPushButton::clicked, this, &QDialog::accept);
    btnAbbrechen = new nvx::TNVXBitBtn(nvx::TButtonType::btnAbbrechen, QStringLiteral("Abbrechen"), this);
    btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
    btnAbbrechen->setMinimumSize(100, 25);
    // With auto-default off, Enter still triggers Übernehmen even when Abbrechen has the focus.
    btnAbbrechen->setAutoDefault(false);
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnUbernehmen);
    buttons->addWidget(btnAbbrechen);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(grbxDatabase);
    layout->addWidget(grbxCommon);
    layout->addWidget(grbxUpdate);
    layout->addWidget(grbxDesigner);
    layout->addStretch();
    layout->addLayout(buttons);

    // The callback arguments are ignored; each button runs its own handler.
    edtFile->OnButtonClick = [this](nvx::TEditEx*, int, int) { edtFileButtonClick(); };
    edtServer->OnButtonClick = [this](nvx::TEditEx*, int, int) { edtServerButtonClick(); };
    connect(edtFile, &nvx::TEditEx::Exit, this, &TfrmSettings::normaliseFile);
}

void TfrmSettings::SplitConnectionString(const QString& connection, QString& server, QString& file)
{
    // Counted from 1: a colon at the first or second character is no server's.
    const qsizetype p = connection.indexOf(':') + 1;
    // Example: "host:/data/x.fdb" has its colon at index 4, so p is 5: the server is "host" and
    // the file is "/data/x.fdb". "C:/x.fdb" gives p 2, which keeps the drive letter in the file;
    // with no colon at all, p is 0.
    if (p < 3) {
        server.clear();
        file = connection;
    } else {
        server = connection.left(p - 1);
        file = connection.mid(p);
    }
}

QString TfrmSettings::JoinConnectionString(const QString& server, const QString& file)
{
    // The counterpart of SplitConnectionString: "host" and "x.fdb" give "host:x.fdb", and an empty
    // server gives the bare file name.
    return server.isEmpty() ? file : server + ':' + file;
}

QString TfrmSettings::NormaliseFileName(const QString& text, bool onServer)
{
    if (text.isEmpty())
        return text;
    QString result = text;
    if (!onServer)
        result = nvx::AbsoluteDatabaseName(text); // "~" expanded, a relative path in the data folder
    else if (!text.contains(':') && !text.contains('/'))
        result = QDir::cleanPath(QDir(nvx::GetDataFolder()).absoluteFilePath(text));
    // Only the text after the last slash is checked for a dot, so "a.b/daten" still gets ".fdb",
    // becoming "a.b/daten.fdb".
    const QString name = result.mid(result.lastIndexOf('/') + 1);
    if (!name.contains('.'))
        result += QStringLiteral(".fdb");
    return result;
}

void TfrmSettings::LoadSettings()
{
    // Without a data module the controls keep their start values.
    if (!dmMain)
        return;
    cbxEnterAsTab->setChecked(dmMain->EnterAsTab);
    cbxShowFillOutTable->setChecked(dmMain->ShowFillOutTable);
    cbxCheckForUpdate->setChecked(dmMain->CheckForUpdates);
    edtSnap->setZahl(dmMain->DesignerRaster);
    edtCompression->setZahl(dmMain->DesignerImageCompression);
    QString server, file;
    SplitConnectionString(dmMain->DatabaseName(), server, file);
    edtServer->setText(server);
    edtFile->setText(file);
}

QString TfrmSettings::ConnectionString() const
{
    return JoinConnectionString(edtServer->text(), edtFile->text());
}

void TfrmSettings::normaliseFile()
{
    // A non-empty server field means the file is taken as a path on that server.
    const QString normalised = NormaliseFileName(edtFile->text(), !edtServer->text().isEmpty());
    if (normalised != edtFile->text())
        edtFile->setText(normalised);
}

void TfrmSettings::edtFileButtonClick()
{
    // An existing database, or the name of a new one: it is created when
    // the dialog closes.
    const QString chosen = nvx::DialogService::getOpenOrNewFileName(
        this, QStringLiteral("Datenbank einstellen"), edtFile->text(),
        QStringLiteral("Datenbanken (*.gdb; *.fdb)|*.gdb; *.fdb|Alle Dateien (*.*)|*.*"), QStringLiteral("gdb"));
    // An empty result, for example from a cancelled file dialog, leaves the field as it was.
    if (!chosen.isEmpty())
        edtFile->setText(chosen);
}

void TfrmSettings::edtServerButtonClick()
{
    // There is no dependable list of the computers of the network here.
    throw nvx::Exception(QStringLiteral("Computerauswahldialog wird nicht unterstützt."));
}

void TfrmSettings::storeSettings()
{
    // A file typed but not yet left is normalised as well.
    normaliseFile();
    // The connection string is joined from the fields after the normalisation above, so the
    // reopened name is the normalised one.
    nvx::HandleExceptions([&] { dmMain->OpenDatabase(ConnectionString()); });
    dmMain->EnterAsTab = cbxEnterAsTab->isChecked();
    dmMain->ShowFillOutTable = cbxShowFillOutTable->isChecked();
    dmMain->CheckForUpdates = cbxCheckForUpdate->isChecked();
    dmMain->DesignerRaster = edtSnap->Zahl();
    dmMain->DesignerImageCompression = edtCompression->Zahl();
}

void TfrmSettings::done(int result)
{
    // Enter takes the default button without leaving the number typed last:
    // it is checked here as on leaving, and a refused one keeps the dialog open.
    if (result == QDialog::Accepted && !(edtSnap->CheckExit() && edtCompression->CheckExit()))
        return;
    // Trimmed, so a name made only of spaces counts as missing.
    if (result == QDialog::Accepted && edtFile->text().trimmed().isEmpty()) {
        nvx::ShowError(QStringLiteral("Bitte geben Sie den Dateinamen der Datenbank an."));
        edtFile->setFocus();
        return;
    }
    // Without a data module an accepted close stores nothing.
    if (result == QDialog::Accepted && dmMain)
        storeSettings();
    // A rejected close, whether by Cancel, Escape or the close box, skips all the checks above.
    QDialog::done(result);
}

bool EditSettings(QWidget* owner)
{
    TfrmSettings dlg(owner);
    // Loaded before the modal run, so the controls show the stored values rather than the start
    // values.
    dlg.LoadSettings();
    return nvx::DialogService::execDialog(&dlg) == QDialog::Accepted;
}
