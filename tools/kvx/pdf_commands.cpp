#include "kvx/pdf_commands.h"

#include <QByteArray>
#include <QGuiApplication>
#include <memory>
#include <utility>

#include "core/data/company_files.h"
#include "core/data/records.h"
#include "core/data/register_ops.h"
#include "core/platform/atomic_file.h"
#include "core/platform/codepage.h"
#include "core/platform/file_env.h"
#include "core/printing/customer_lists.h"
#include "core/printing/invoice_printout.h"
#include "core/registers/overdue_printout.h"
#include "core/settings/printer_platform.h"
#include "core/settings/printer_profile.h"
#include "core/settings/settings_presets.h"
#include "gui/print/qt_canvas.h"
#include "kvx/arguments.h"
#include "kvx/company_opening.h"

namespace kv::kvx {

namespace {

using platform::Cp1252ToUtf8;
using platform::Utf8ToCp1252;

// The Qt Gui application of one kvx pdf command, on the offscreen platform:
// kvx needs fonts and pictures, never a display. None is made when the
// process has one (the tests). It is ended with the command, so that the
// font library's caches are given back before the process ends.
std::unique_ptr<QGuiApplication> GuiApplicationForCommand() {
  if (QGuiApplication::instance() != nullptr) return nullptr;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "kvx";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QGuiApplication>(argc, argv);
}

// A path given in UTF-8 as the program's Windows-1252, or false after a
// message when the code page cannot hold it.
bool ToPath(const std::string& utf8, const char* command, std::string* path, std::ostream& err) {
  *path = Utf8ToCp1252(utf8);
  if (Cp1252ToUtf8(*path) == utf8) return true;
  err << "kvx " << command << ": namnet \"" << utf8
      << "\" har tecken som programmets filnamn inte kan ha\n";
  return false;
}

std::string FolderOf(const std::string& file) {
  const size_t slash = file.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

bool CheckFolder(const std::string& folder, const char* command, std::ostream& err) {
  if (!platform::CurrentEnv()->DirectoryExists(folder)) {
    err << "kvx " << command << ": mappen \"" << Cp1252ToUtf8(folder) << "\" finns inte\n";
    return false;
  }
  if (!FolderWritable(folder)) {
    err << "kvx " << command << ": mappen \"" << Cp1252ToUtf8(folder) << "\" kan inte skrivas i\n";
    return false;
  }
  return true;
}

void RemoveAll(const std::vector<std::string>& paths) {
  for (const std::string& p : paths) platform::CurrentEnv()->DeleteFile(p);
}

// Reads `n` bytes at `offset`.
bool ReadAt(platform::File& f, uint64_t offset, uint8_t* p, size_t n) {
  size_t got = 0;
  return f.Read(offset, p, n, &got) == 0 && got == n;
}

}  // namespace

bool FolderWritable(const std::string& folder) {
  platform::Env* env = platform::CurrentEnv();
  // Named as a temporary file, so that one a kill leaves is removed by the
  // next run (core/platform/atomic_file.h).
  platform::RemoveLeftoverTemporaries(env, folder);
  std::string probe;
  for (int n = 0; probe.empty() || env->FileExists(probe); ++n)
    probe = platform::TemporaryPathFor(platform::PathIn(folder, "kvx-probe-" + std::to_string(n)));
  std::unique_ptr<platform::File> f;
  if (env->OpenFile(probe, platform::OpenMode::kCreate, &f) != 0) return false;
  f->Close();
  f.reset();
  env->DeleteFile(probe);
  return true;
}

bool LoadPrintSetting(const std::string& file, framework::UtskriftInstRec* setting,
                      std::ostream& err) {
  std::string path;
  if (!file.empty()) {
    if (!ToPath(file, "pdf", &path, err)) return false;
  } else if (!framework::ConfigHomeFolder().empty()) {
    path = platform::PathIn(
        platform::PathIn(framework::ConfigHomeFolder(), framework::kApplicationName),
        std::string(framework::kApplicationName) + ".P64");
  }
  platform::Env* env = platform::CurrentEnv();
  if (!path.empty() && (!file.empty() || env->FileExists(path))) {
    std::unique_ptr<platform::File> f;
    uint64_t length = 0;
    auto konfig = std::make_unique<framework::KonfigRec>();
    bool ok = env->OpenFile(path, platform::OpenMode::kReadOnly, &f) == 0 &&
              f->Length(&length) == 0 && length == framework::kSettingsFileSize &&
              ReadAt(*f, 0, konfig->data(), framework::KonfigRec::kSize);
    int slot = ok ? konfig->current_print() : 0;
    if (slot < 1 || slot > framework::kSettingSlots) slot = 1;
    ok = ok && ReadAt(*f, framework::PrintSlotOffset(slot), setting->data(),
                      framework::UtskriftInstRec::kSize);
    if (f) f->Close();
    if (ok) return true;
    err << "kvx pdf: inställningsfilen \"" << Cp1252ToUtf8(path)
        << "\" kan inte läsas (den ska vara " << framework::kSettingsFileSize << " byte)\n";
    if (!file.empty()) return false;
  }
  // The presets on the PDF printer.
  framework::SkrivarProfil profile;
  framework::getdefdevmode(&framework::PdfOnlyPrinters(), &profile, [](int, std::string_view) {});
  auto konfig = std::make_unique<framework::KonfigRec>();
  framework::PresetUtskrift(1, profile, setting, konfig.get());
  return true;
}

PdfOutput::PdfOutput(const framework::UtskriftInstRec& setting)
    : setting_(setting), profile_(setting.profil()) {
  canvas_ = std::make_unique<printing::QtPrintCanvas>(&framework::PdfOnlyPrinters());
  engine_.set_canvas(canvas_.get());
  engine_.set_print_setting(&setting_);
}

PdfOutput::~PdfOutput() = default;

bool PdfOutput::WriteDocument(const std::string& folder, const std::string& file,
                              const std::function<void()>& print, std::string* written,
                              std::ostream& err) {
  framework::PrinterPlatform& printers = framework::PdfOnlyPrinters();
  const std::string folder_before = printers.pdf_folder();
  printers.set_pdf_folder(folder);
  // The canvas writes the file whole or not at all (an earlier one stays).
  if (!file.empty()) canvas_->set_output_file(file);
  canvas_->forget_last_pdf_path();
  print();
  canvas_->set_output_file({});
  printers.set_pdf_folder(folder_before);
  std::string path = canvas_->last_pdf_path();
  if (path.empty()) {
    err << "kvx pdf: PDF-filen kunde inte skrivas"
        << (file.empty() ? " i \"" + Cp1252ToUtf8(folder) : " till \"" + Cp1252ToUtf8(file))
        << "\"\n";
    return false;
  }
  *written = path;
  return true;
}

int PdfInvoices(const std::string& dir, int company, int year,
                const std::vector<std::string>& numbers, const std::string& folder_utf8,
                const std::string& settings_file, std::ostream& out, std::ostream& err) {
  std::string folder;
  if (!ToPath(folder_utf8, "pdf invoices", &folder, err) ||
      !CheckFolder(folder, "pdf invoices", err))
    return kExitPdfRefused;
  framework::UtskriftInstRec setting;
  if (!LoadPrintSetting(settings_file, &setting, err)) return kExitPdfRefused;
  CompanyFiles files;
  if (!files.Open(dir, company, err) || !files.OpenYear(year, err)) return kExitPdfRefused;
  data::DataSession& s = files.s();

  // Every invoice's number (without its blanks) and record.
  std::vector<std::pair<std::string, int32_t>> invoices;
  if (!WalkInKeyOrder(
          s, &data::FaktSelect, data::FaktFileName(year, company),
          [&](int32_t rc) { invoices.emplace_back(printing::Unpadded(s.faktura().fnr()), rc); },
          err))
    return kExitPdfRefused;
  std::vector<int32_t> recs;
  bool unknown = false;
  for (const std::string& number : numbers) {
    const std::string wanted = printing::Unpadded(Utf8ToCp1252(number));
    int32_t found = 0;
    for (const auto& [fnr, rc] : invoices)
      if (fnr == wanted) found = rc;
    if (found == 0) {
      err << "kvx pdf invoices: faktura \"" << number << "\" finns inte bland företag " << company
          << "s fakturor för år " << year << "\n";
      unknown = true;
    }
    recs.push_back(found);
  }
  if (unknown) return kExitPdfRefused;
  if (numbers.empty())
    for (const auto& invoice : invoices) recs.push_back(invoice.second);

  PdfOutput pdf(setting);
  std::vector<std::string> written;
  for (int32_t rec : recs) {
    std::string path;
    const bool ok = pdf.WriteDocument(
        folder, "",
        [&] { printing::PrintInvoiceOriginals(s, pdf.engine(), pdf.profile(), {rec}, nullptr); },
        &path, err);
    if (!ok) {
      RemoveAll(written);
      return kExitPdfRefused;
    }
    written.push_back(path);
  }
  if (!files.Close(&err)) {
    RemoveAll(written);
    return kExitPdfRefused;
  }
  for (const std::string& path : written) out << Cp1252ToUtf8(path) << "\n";
  return kExitOk;
}

namespace {

// One document of the open company written to `file_utf8` by `print`; the
// year `year` is opened first when it is not 0.
int PdfOneFile(const char* command, const std::string& dir, int company, int year,
               const std::string& file_utf8, const std::string& settings_file,
               const std::function<void(data::DataSession&, PdfOutput&)>& print, std::ostream& out,
               std::ostream& err) {
  std::string file;
  if (!ToPath(file_utf8, command, &file, err) || !CheckFolder(FolderOf(file), command, err))
    return kExitPdfRefused;
  if (platform::CurrentEnv()->DirectoryExists(file)) {
    err << "kvx " << command << ": \"" << file_utf8 << "\" är en mapp, inte en fil\n";
    return kExitPdfRefused;
  }
  framework::UtskriftInstRec setting;
  if (!LoadPrintSetting(settings_file, &setting, err)) return kExitPdfRefused;
  CompanyFiles files;
  if (!files.Open(dir, company, err)) return kExitPdfRefused;
  if (year != 0 && !files.OpenYear(year, err)) return kExitPdfRefused;
  data::DataSession& s = files.s();
  PdfOutput pdf(setting);
  std::string path;
  if (!pdf.WriteDocument(
          "", file, [&] { print(s, pdf); }, &path, err))
    return kExitPdfRefused;
  if (!files.Close(&err)) {
    platform::CurrentEnv()->DeleteFile(path);
    return kExitPdfRefused;
  }
  out << Cp1252ToUtf8(path) << "\n";
  return kExitOk;
}

}  // namespace

int PdfCustomers(const std::string& dir, int company, const std::string& file_utf8,
                 const std::string& settings_file, std::ostream& out, std::ostream& err) {
  std::vector<int32_t> recs;
  bool walked = true;
  const int status = PdfOneFile(
      "pdf customers", dir, company, 0, file_utf8, settings_file,
      [&](data::DataSession& s, PdfOutput& pdf) {
        walked = WalkInKeyOrder(
            s, &data::KundSelect, data::KundFileName(company),
            [&](int32_t rc) { recs.push_back(rc); }, err);
        if (walked) printing::PrintCustomerList(s, pdf.engine(), pdf.profile(), recs, nullptr);
      },
      out, err);
  return walked ? status : kExitPdfRefused;
}

int PdfOverdue(const std::string& dir, int company, int year, const std::string& file_utf8,
               const std::string& settings_file, std::ostream& out, std::ostream& err) {
  return PdfOneFile(
      "pdf overdue", dir, company, year, file_utf8, settings_file,
      [](data::DataSession& s, PdfOutput& pdf) {
        registers::PrintOverdueList(s, pdf.engine(), pdf.profile(), nullptr);
      },
      out, err);
}

int RunPdf(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::unique_ptr<QGuiApplication> app = GuiApplicationForCommand();
  const bool invoices = !args.empty() && args[0] == "invoices";
  const bool overdue = !args.empty() && args[0] == "overdue";
  if (args.empty() || (!invoices && !overdue && args[0] != "customers")) {
    err << "kvx pdf: ange invoices, customers eller overdue (se kvx --help)\n";
    return kExitPdfRefused;
  }
  Arguments a;
  if (!ParseArguments(args, 1, {"--company", "--year", "--out", "--settings", "--number"}, "pdf",
                      &a, err, {"--number"})) {
    return kExitPdfRefused;
  }
  const std::string out_path = a.Value("--out"), settings = a.Value("--settings");
  const std::vector<std::string> numbers = a.repeated["--number"];
  if (a.positional.size() != 1 || out_path.empty()) {
    err << "kvx pdf " << args[0] << ": ange en datamapp och --out (se kvx --help)\n";
    return kExitPdfRefused;
  }
  const std::optional<int> company =
      NumberOption(a, "--company", 1, data::kMaxCompanies, "pdf", err);
  if (!company) return kExitPdfRefused;
  if (overdue) {
    if (!numbers.empty()) {
      err << "kvx pdf overdue: --number hör till pdf invoices\n";
      return kExitPdfRefused;
    }
    const std::optional<int> year = NumberOption(a, "--year", 1, data::kYears, "pdf", err);
    if (!year) return kExitPdfRefused;
    return PdfOverdue(a.positional[0], *company, *year, out_path, settings, out, err);
  }
  if (!invoices) {
    if (!numbers.empty() || a.options.count("--year")) {
      err << "kvx pdf customers: --year och --number hör till pdf invoices\n";
      return kExitPdfRefused;
    }
    return PdfCustomers(a.positional[0], *company, out_path, settings, out, err);
  }
  const std::optional<int> year = NumberOption(a, "--year", 1, data::kYears, "pdf", err);
  if (!year) return kExitPdfRefused;
  return PdfInvoices(a.positional[0], *company, *year, numbers, out_path, settings, out, err);
}

}  // namespace kv::kvx
