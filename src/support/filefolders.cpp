/*
 * Remembers one folder per kind of file in the settings store and opens file dialogs there.
 * FileFolder reads that folder and ProposedFile builds a starting name from it. The Ask functions
 * show the dialog and store the chosen file's folder for next time.
 */
#include "filefolders.h"
#include "dialogservice.h"
#include "settingsstore.h"
#include <QDir>
#include <QFileInfo>

namespace nvx {

namespace {

QString settingName(TFileKind kind)
{
    switch (kind) {
    case TFileKind::Picture:
        return QStringLiteral("FolderPictures");
    case TFileKind::Pdf:
        return QStringLiteral("FolderPdfFiles");
    case TFileKind::Csv:
        return QStringLiteral("FolderCsvFiles");
    case TFileKind::PdfOutput:
        return QStringLiteral("FolderPdfOutput");
    }
    return {};
}

} // namespace

QString FileFolder(TFileKind kind)
{
    const TSettingsStore store(TSettingsStore::ReadOnly);
    if (store.isOpen()) {
        // A value of another kind is no folder: the home folder then.
        std::optional<QString> folder;
        // A read failure leaves folder empty, so the home folder is used.
        try {
            folder = store.readString(settingName(kind));
        } catch (const std::exception&) {
        }
        // A relative path, or one that is no longer a folder, is ignored.
        if (folder && QDir::isAbsolutePath(*folder) && QFileInfo(*folder).isDir())
            return QDir::cleanPath(*folder);
    }
    return QDir::homePath();
}

void RememberFileFolder(TFileKind kind, const QString& fileName)
{
    // A cancelled dialog returns an empty name, so nothing is stored.
    if (fileName.isEmpty())
        return;
    // The absolute path of "/home/u/Bilder/a.png" is "/home/u/Bilder".
    const QString folder = QFileInfo(fileName).absolutePath();
    TSettingsStore store(TSettingsStore::ReadWrite);
    if (!store.isOpen())
        return;
    store.writeString(settingName(kind), folder);
    store.flush();
}

QString ProposedFile(TFileKind kind, const QString& name)
{
    if (name.isEmpty())
        return FileFolder(kind);
    if (QDir::isAbsolutePath(name))
        return name;
    // "Kopie.pdf" with the folder /home/u/PDF gives /home/u/PDF/Kopie.pdf.
    return QDir(FileFolder(kind)).filePath(name);
}

QString AskOpenFile(TFileKind kind, QWidget* parent, const QString& caption, const QString& filter,
                    const QString& defaultSuffix)
{
    const QString file = DialogService::getOpenFileName(parent, caption, FileFolder(kind), filter, defaultSuffix);
    RememberFileFolder(kind, file);
    return file;
}

QString AskSaveFile(TFileKind kind, QWidget* parent, const QString& caption, const QString& proposedName,
                    const QString& filter, const QString& defaultSuffix)
{
    const QString file = DialogService::getSaveFileName(parent, caption, ProposedFile(kind, proposedName), filter,
                                                        defaultSuffix);
    RememberFileFolder(kind, file);
    return file;
}

} // namespace nvx
