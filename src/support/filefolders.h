#pragma once
// File dialogs that open where the user was. Each kind of file remembers
// the folder of the last file chosen for it in the settings file; a kind
// never used yet, or whose folder is gone, starts in the home folder, never
// in the program's working folder.
//
//   const QString file = nvx::AskSaveFile(nvx::TFileKind::PdfOutput, this, "Als PDF speichern",
//                                         copyName + ".pdf", "PDF-Dateien (*.pdf)", "pdf");
#include <QString>

class QWidget;

namespace nvx {

enum class TFileKind {
    Picture, // background pictures, loaded and saved
    Pdf, // PDF files whose pages become pictures
    Csv, // CSV files that fill in forms
    PdfOutput, // PDF files the program writes
};

// The folder a dialog of this kind opens in (absolute).
QString FileFolder(TFileKind kind);
// Keeps the folder of a file chosen for this kind in the settings.
void RememberFileFolder(TFileKind kind, const QString& fileName);
// The full name a dialog proposes: a bare name in the kind's folder; a
// name with a folder of its own stays as it is. No name: the folder.
QString ProposedFile(TFileKind kind, const QString& name);

// The dialogs of the dialog service, opened in the kind's folder; the
// folder of the chosen file is remembered. Empty when cancelled.
QString AskOpenFile(TFileKind kind, QWidget* parent, const QString& caption, const QString& filter,
                    const QString& defaultSuffix = {});
QString AskSaveFile(TFileKind kind, QWidget* parent, const QString& caption, const QString& proposedName,
                    const QString& filter, const QString& defaultSuffix = {});

} // namespace nvx
