#pragma once
// Print jobs handed to a CUPS queue as PDF documents of our own: CUPS
// takes PDF, so a job holds exactly what the PDF export writes (every
// picture as its own bytes) and goes to the queue with the options the
// print dialog chose.
#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

class QPrinter;

namespace blw {

// The key under which Qt's CUPS print engine keeps the options the print
// dialog hands on to CUPS (name, value, name, value, ...).
inline constexpr int kCupsOptionsKey = 0xfe00;

// Options of a job as CUPS names them ("copies", "2"); a later one of the
// same name replaces an earlier one.
using TfrxJobOptions = std::vector<std::pair<QByteArray, QByteArray>>;

// The options the print dialog chose on printer: copies of each page and
// whether they are collated, the sides of the paper, grey print, and
// every option the dialog hands on to CUPS itself (its job and printer
// options). The paper ("media") is each job's own.
TfrxJobOptions DialogJobOptions(QPrinter& printer);

// Hands the PDF document pdf to the CUPS queue printerName ("queue" or
// "queue/instance") as one job titled title, with options over the
// queue's own defaults (those of the instance). Returns the job's number
// once the queue has the whole document. Throws EfrxError with a German
// text when the queue is gone, refuses the job or cannot be reached; the
// job is then cancelled, and nothing of it is printed.
int SubmitPdfJob(const QString& printerName, const QString& title, const QByteArray& pdf,
                 const TfrxJobOptions& options);

} // namespace blw
