// File dialogs that open where the user was: a folder per kind of file in
// the settings, the home folder otherwise, never the working folder.
#include "scriptedresponder.h"
#include "support/filefolders.h"
#include "support/settingsstore.h"
#include "support/widgets/widgetdialogs.h"
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nvx;

namespace {

const TFileKind kKinds[] = {TFileKind::Picture, TFileKind::Pdf, TFileKind::Csv, TFileKind::PdfOutput};

class FileFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(TSettingsStore(TSettingsStore::ReadOnly).fileName());
        ASSERT_TRUE(folders.isValid());
        ASSERT_TRUE(QDir(folders.path()).mkpath("bilder"));
        ASSERT_TRUE(QDir(folders.path()).mkpath("ausgabe"));
    }
    QString folder(const QString& name) const { return QDir(folders.path()).filePath(name); }

    QTemporaryDir folders;
    ScriptedResponder responder;
};

} // namespace

TEST_F(FileFolders, EachKindStartsAtHomeAndKeepsItsOwnFolder)
{
    for (TFileKind kind : kKinds)
        EXPECT_EQ(FileFolder(kind), QDir::homePath());

    RememberFileFolder(TFileKind::Picture, folder("bilder/seite1.jpg"));
    RememberFileFolder(TFileKind::PdfOutput, folder("ausgabe/antrag.pdf"));
    EXPECT_EQ(FileFolder(TFileKind::Picture), folder("bilder"));
    EXPECT_EQ(FileFolder(TFileKind::PdfOutput), folder("ausgabe"));
    EXPECT_EQ(FileFolder(TFileKind::Pdf), QDir::homePath());
    EXPECT_EQ(FileFolder(TFileKind::Csv), QDir::homePath());

    // Kept in the settings file for the next start.
    QSettings file(TSettingsStore(TSettingsStore::ReadOnly).fileName(), QSettings::IniFormat);
    EXPECT_EQ(file.value("FolderPictures").toString(), folder("bilder"));

    // A folder that is gone, or a value that is no absolute folder: home.
    ASSERT_TRUE(QDir(folder("bilder")).removeRecursively());
    EXPECT_EQ(FileFolder(TFileKind::Picture), QDir::homePath());
    file.setValue("FolderPdfOutput", "ausgabe");
    file.sync();
    EXPECT_EQ(FileFolder(TFileKind::PdfOutput), QDir::homePath());
}

TEST_F(FileFolders, DialogsProposeTheNameInTheKindsFolderNeverTheWorkingFolder)
{
    // The program may run in any folder: a bare name does not land there.
    const QString workingFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder("bilder")));

    responder.answerFile(folder("ausgabe/Erster Antrag.pdf"));
    EXPECT_EQ(
        AskSaveFile(TFileKind::PdfOutput, nullptr, "Als PDF speichern", "Erster.pdf", "PDF-Dateien (*.pdf)", "pdf"),
        folder("ausgabe/Erster Antrag.pdf"));
    EXPECT_EQ(responder.last().proposedFile, QDir::home().filePath("Erster.pdf"));

    // The next PDF goes where the last one went; other kinds stay at home.
    responder.answerFile({});
    EXPECT_EQ(AskSaveFile(TFileKind::PdfOutput, nullptr, "Als PDF speichern", "Zweiter.pdf", "PDF-Dateien (*.pdf)"),
              "");
    EXPECT_EQ(responder.last().proposedFile, folder("ausgabe/Zweiter.pdf"));
    responder.answerFile({});
    AskOpenFile(TFileKind::Csv, nullptr, "CSV-Datei öffnen", "CSV-Dateien (*.csv)");
    EXPECT_EQ(responder.last().proposedFile, QDir::homePath());
    EXPECT_EQ(responder.last().kind, nvx::DialogRequest::OpenFile);

    // A cancelled dialog forgets nothing; an open dialog remembers too.
    EXPECT_EQ(FileFolder(TFileKind::PdfOutput), folder("ausgabe"));
    responder.answerFile(folder("bilder/scan.jpg"));
    AskOpenFile(TFileKind::Picture, nullptr, "Öffnen", "Bilder (*.jpg)");
    EXPECT_EQ(FileFolder(TFileKind::Picture), folder("bilder"));

    // A name with a folder of its own stays as it is.
    EXPECT_EQ(ProposedFile(TFileKind::Csv, "/srv/daten/liste.csv"), "/srv/daten/liste.csv");
    EXPECT_EQ(ProposedFile(TFileKind::Csv, ""), QDir::homePath());
    QDir::setCurrent(workingFolder);
}

// The real file dialog: a bare name opens in the home folder, not in the
// folder the program was started from; a folder opens that folder with an
// empty name.
TEST_F(FileFolders, TheFileDialogNeverOpensInTheWorkingFolder)
{
    const QString workingFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder("bilder")));
    struct Case {
        nvx::DialogRequest::Kind kind;
        QString proposed, folder, name;
    };
    for (const Case& c : {Case{nvx::DialogRequest::SaveFile, "Erster.pdf", QDir::homePath(), "Erster.pdf"},
                          Case{nvx::DialogRequest::OpenFile, "", QDir::homePath(), ""},
                          Case{nvx::DialogRequest::OpenFile, folder("ausgabe"), folder("ausgabe"), ""}}) {
        SCOPED_TRACE(c.proposed.toStdString());
        nvx::DialogRequest request;
        request.kind = c.kind;
        request.proposedFile = c.proposed;
        request.filter = "PDF-Dateien (*.pdf)";
        QString shownFolder, shownName;
        // Looked at and closed as soon as it runs.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            shownFolder = dlg->directory().absolutePath();
            const QStringList selected = dlg->selectedFiles();
            shownName = selected.isEmpty() ? QString() : QFileInfo(selected.first()).fileName();
            if (QFileInfo(selected.value(0)).isDir())
                shownName.clear();
            dlg->reject();
        });
        EXPECT_EQ(nvx::TWidgetDialogs().askFileName(request, nullptr), "");
        EXPECT_EQ(shownFolder, c.folder);
        EXPECT_EQ(shownName, c.name);
    }
    QDir::setCurrent(workingFolder);
}
