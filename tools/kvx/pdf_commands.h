// The PDF commands of kvx: invoices and the customer list written as PDF
// files with the program's own drawing code (the print engine, the invoice
// printout and the customer list on the Qt canvas), without a display:
//
//   kvx pdf invoices DIR --company N --year Y [--number TEXT]... --out FOLDER
//                        [--settings FILE]
//   kvx pdf customers DIR --company N --out FILE [--settings FILE]
//   kvx pdf overdue DIR --company N --year Y --out FILE [--settings FILE]
//
// `invoices` writes one PDF per invoice of year Y (all of them in invoice
// number order, or the numbered ones in the order given), the original
// only, into FOLDER under the names the program gives them ("Faktura <nr>
// <customer>.pdf", "Kvitto ..." for a paid one, "Kreditfaktura ..." for a
// credit invoice; an invoice printed again replaces its own earlier file).
// Every file is written whole under a temporary name and renamed when
// complete (core/platform/atomic_file.h), so a killed run leaves no part of
// a file. `customers` writes the list of every customer to FILE (replacing
// it); `overdue` the list of the year's overdue invoices ("förfallna
// fakturor", as the program prints it) to FILE.
//
// The print setting is the current one of the settings file FILE, else of
// the user's own settings file when there is one, else the presets' first;
// its printer profile's paper, orientation, margins and fonts are kept
// whatever printer it names (kvx has only the built-in PDF printer).
//
// Everything is checked before the first file is written: a company or year
// that does not exist, an unknown invoice number, an output folder that
// cannot be written give a message on standard error and exit status 1,
// and no PDF is left behind (files written by a run that fails halfway are
// removed). Exit status 0: every file written; its path on standard output.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/printing/print_engine.h"
#include "core/settings/settings_file_layout.h"

namespace kv::printing {
class QtPrintCanvas;
}

namespace kv::kvx {

constexpr int kExitPdfRefused = 1;

// `invoices` writes its documents side by side in worker processes: at most
// kMaxPdfWorkers, at most one per core the process may run on, and at least
// kDocumentsPerWorker documents each (a worker's start costs about as much
// as a few documents).
constexpr int kMaxPdfWorkers = 8;
constexpr size_t kDocumentsPerWorker = 4;
// The workers `invoices` uses for `documents` documents (1: none, the
// documents are written by the command's own process).
int PdfWorkers(size_t documents);

// The print setting of the settings file `file` (UTF-8; empty: the user's
// own settings file, else the presets). False after a message when the file
// was named and cannot be read as a settings file.
bool LoadPrintSetting(const std::string& file, framework::UtskriftInstRec* setting,
                      std::ostream& err);

// Writes PDF files with the program's drawing code on a print engine of its
// own, over the built-in PDF printer alone. Needs the process's Qt Gui
// application (each command makes one on the offscreen platform when there is none).
class PdfOutput {
 public:
  explicit PdfOutput(const framework::UtskriftInstRec& setting);
  ~PdfOutput();
  PdfOutput(const PdfOutput&) = delete;
  PdfOutput& operator=(const PdfOutput&) = delete;

  printing::PrintEngine& engine() { return engine_; }
  const framework::SkrivarProfil& profile() const { return profile_; }

  // Runs `print`, which prints one job on engine() with profile(). The
  // document goes to FOLDER under the name the job gave it
  // (PrintEngine::set_document_name), or to `file` when one is given (made
  // whole under a temporary name, then renamed over it). The path written
  // (Windows-1252) is in `written`; false after a message when the document
  // could not be written, and nothing of it is left.
  bool WriteDocument(const std::string& folder, const std::string& file,
                     const std::function<void()>& print, std::string* written, std::ostream& err);
  // `folder` was freed of leftover temporary files before the workers that
  // write into it side by side began (see QtPrintCanvas::set_folder_swept).
  void FolderSwept(const std::string& folder);

 private:
  framework::UtskriftInstRec setting_;
  framework::SkrivarProfil profile_;
  printing::PrintEngine engine_;
  std::unique_ptr<printing::QtPrintCanvas> canvas_;
};

// Whether a file can be made in the folder `folder` (Windows-1252): one is
// made and removed again.
bool FolderWritable(const std::string& folder);

// The command, with the arguments after "pdf" (UTF-8). Makes the Qt Gui
// application for the command when the process has none, and ends it after.
int RunPdf(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The commands with parsed arguments (UTF-8); `numbers` empty: every
// invoice.
int PdfInvoices(const std::string& dir, int company, int year,
                const std::vector<std::string>& numbers, const std::string& folder,
                const std::string& settings_file, std::ostream& out, std::ostream& err);
int PdfCustomers(const std::string& dir, int company, const std::string& file,
                 const std::string& settings_file, std::ostream& out, std::ostream& err);
int PdfOverdue(const std::string& dir, int company, int year, const std::string& file,
               const std::string& settings_file, std::ostream& out, std::ostream& err);

}  // namespace kv::kvx
