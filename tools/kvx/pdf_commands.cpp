#include "kvx/pdf_commands.h"

#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QGuiApplication>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <set>
#include <sstream>
#include <thread>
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
  // Qt reads this variable while the application object is constructed, so it has to be set before
  // that.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // QGuiApplication keeps references to argc and argv for its whole life, hence static storage
  // rather than locals.
  static int argc = 1;
  static char name[] = "kvx";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QGuiApplication>(argc, argv);
}

// A path given in UTF-8 as the program's Windows-1252, or false after a
// message when the code page cannot hold it.
bool ToPath(const std::string& utf8, const char* command, std::string* path, std::ostream& err) {
  *path = Utf8ToCp1252(utf8);
  // The conversion replaces what the code page lacks, so a name with such a character, "Ω.pdf" for
  // instance, does not come back equal to its input. Without this test the output would go to a
  // different name than the one asked for.
  if (Cp1252ToUtf8(*path) == utf8) return true;
  err << "kvx " << command << ": namnet \"" << utf8
      << "\" har tecken som programmets filnamn inte kan ha\n";
  return false;
}

// "a/b.pdf" gives "a", "b.pdf" gives "." and "/b.pdf" gives "/", where the plain substring would
// be empty.
std::string FolderOf(const std::string& file) {
  const size_t slash = file.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

// Tests existence before writability so that the message can tell a missing folder from one that
// refuses files. `folder` is already in Windows-1252 and is converted back for the messages.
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

// Takes the Windows-1252 paths that WriteDocument hands back. Results of the deletions are
// ignored, as the callers are already returning a refusal.
void RemoveAll(const std::vector<std::string>& paths) {
  for (const std::string& p : paths) platform::CurrentEnv()->DeleteFile(p);
}

// The output folder of `kvx pdf invoices` as its files were when the command
// began, and the documents written into it since: whether a file name is
// taken in the folder (in any letter case) is answered from them. The Env's own
// answer for a name that is not there reads the whole folder for one in
// other letter case, which made each document's cost grow with the folder.
// Other paths are asked of the Env underneath.
class OutputFolderEnv : public platform::EnvWrapper {
 public:
  OutputFolderEnv(platform::Env* target, const std::string& folder)
      : EnvWrapper(target), folder_(folder) {
    std::vector<std::string> names;
    target->ListDirectory(folder, &names);
    for (const std::string& n : names)
      if (target->FileExists(platform::PathIn(folder, n))) taken_.insert(platform::FoldedName(n));
  }
  // A document written under `path`.
  void Written(const std::string& path) {
    if (const std::string* name = NameInFolder(path)) taken_.insert(platform::FoldedName(*name));
  }
  bool FileExists(const std::string& path) override {
    if (const std::string* name = NameInFolder(path))
      return taken_.count(platform::FoldedName(*name)) > 0;
    return EnvWrapper::FileExists(path);
  }

 private:
  // The name of `path` when the path is a file directly in the folder.
  const std::string* NameInFolder(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    return platform::PathIn(folder_, name_) == path ? &name_ : nullptr;
  }

  std::string folder_, name_;
  std::set<std::string> taken_;
};

// OutputFolderEnv as the current Env while it lives.
class UseOutputFolderEnv {
 public:
  explicit UseOutputFolderEnv(const std::string& folder)
      : before_(platform::CurrentEnv()), env_(before_, folder) {
    platform::SetCurrentEnv(&env_);
  }
  ~UseOutputFolderEnv() { platform::SetCurrentEnv(before_); }
  UseOutputFolderEnv(const UseOutputFolderEnv&) = delete;
  UseOutputFolderEnv& operator=(const UseOutputFolderEnv&) = delete;
  void Written(const std::string& path) { env_.Written(path); }

 private:
  platform::Env* before_;
  OutputFolderEnv env_;
};

// Reads `n` bytes at `offset`.
bool ReadAt(platform::File& f, uint64_t offset, uint8_t* p, size_t n) {
  // A read that succeeds but delivers fewer than `n` bytes counts as a failure too.
  size_t got = 0;
  return f.Read(offset, p, n, &got) == 0 && got == n;
}

// The invoices `recs` of the open year, one document each, written into
// `folder` one after the other by this process: the paths in the order of
// `recs`, or fewer after a message (and nothing of them left).
std::vector<std::string> WriteInvoicesHere(data::DataSession& s,
                                           const framework::UtskriftInstRec& setting,
                                           const std::string& folder,
                                           const std::vector<int32_t>& recs, std::ostream& err) {
  const std::unique_ptr<QGuiApplication> app = GuiApplicationForCommand();
  UseOutputFolderEnv output(folder);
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
      return {};
    }
    output.Written(path);
    written.push_back(path);
  }
  return written;
}

// The cores this process may run on.
int CoresAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, int(std::thread::hardware_concurrency()));
}

bool WriteAll(int fd, const void* p, size_t n) {
  const char* at = static_cast<const char*>(p);
  while (n > 0) {
    const ssize_t k = ::write(fd, at, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    at += k;
    n -= size_t(k);
  }
  return true;
}

// What a worker reports for one document: its index in the list, whether it
// was written, and the path written or the message why not.
struct WorkerReport {
  int32_t index = 0;
  int32_t ok = 0;
  std::string text;
};

// The reports in the bytes a worker sent: each a header of three 32-bit
// numbers (index, ok, length of the text) and the text.
std::vector<WorkerReport> ParseReports(const std::string& bytes) {
  std::vector<WorkerReport> reports;
  size_t at = 0;
  while (bytes.size() - at >= 12) {
    int32_t head[3];
    std::memcpy(head, bytes.data() + at, sizeof head);
    if (head[2] < 0 || bytes.size() - at - 12 < size_t(head[2])) break;
    reports.push_back({head[0], head[1], bytes.substr(at + 12, size_t(head[2]))});
    at += 12 + size_t(head[2]);
  }
  return reports;
}

// A worker process: takes the next document's index from `next` until none
// is left or a document failed anywhere (`failed`), and reports each on `fd`.
// It has a Qt Gui application, fonts and a PDF writer of its own; it reads
// the company's files through the descriptors it was born with and never
// writes them, and it ends without closing them (the parent does).
[[noreturn]] void RunWorker(data::DataSession& s, const framework::UtskriftInstRec& setting,
                            const std::string& folder, const std::vector<int32_t>& recs,
                            std::atomic<int32_t>* next, std::atomic<int32_t>* failed, int fd) {
  {
    const std::unique_ptr<QGuiApplication> app = GuiApplicationForCommand();
    UseOutputFolderEnv output(folder);
    PdfOutput pdf(setting);
    // The parent swept the folder; a worker's sweep would take the other
    // workers' documents from under them.
    pdf.FolderSwept(folder);
    for (int32_t i; failed->load() == 0 && (i = next->fetch_add(1)) < int32_t(recs.size());) {
      std::ostringstream message;
      std::string path;
      const int32_t rec = recs[size_t(i)];
      const bool ok = pdf.WriteDocument(
          folder, "",
          [&] { printing::PrintInvoiceOriginals(s, pdf.engine(), pdf.profile(), {rec}, nullptr); },
          &path, message);
      if (ok) output.Written(path);
      const std::string text = ok ? path : message.str();
      const int32_t head[3] = {i, ok ? 1 : 0, int32_t(text.size())};
      if (!ok) failed->store(1);
      if (!WriteAll(fd, head, sizeof head) || !WriteAll(fd, text.data(), text.size())) {
        failed->store(1);
        ::_exit(1);
      }
    }
  }
  ::_exit(0);
}

// The invoices `recs` written as by WriteInvoicesHere, by `workers` worker
// processes side by side, each document under the name it would have had
// written one after the other. The workers are started before this process
// has a Qt application (so no thread of Qt's is copied into them).
std::vector<std::string> WriteInvoicesInWorkers(data::DataSession& s,
                                                const framework::UtskriftInstRec& setting,
                                                const std::string& folder,
                                                const std::vector<int32_t>& recs, int workers,
                                                std::ostream& err) {
  void* shared = ::mmap(nullptr, 2 * sizeof(std::atomic<int32_t>), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return WriteInvoicesHere(s, setting, folder, recs, err);
  auto* next = new (shared) std::atomic<int32_t>(0);
  auto* failed = new (next + 1) std::atomic<int32_t>(0);
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::vector<pid_t> pids;
  std::vector<int> fds;
  for (int w = 0; w < workers; ++w) {
    int ends[2];
    if (::pipe(ends) != 0) break;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(ends[0]);
      for (int fd : fds) ::close(fd);
      RunWorker(s, setting, folder, recs, next, failed, ends[1]);
    }
    ::close(ends[1]);
    if (pid < 0) {
      ::close(ends[0]);
      break;
    }
    pids.push_back(pid);
    fds.push_back(ends[0]);
  }

  // Every worker's reports, read as they come so that no worker waits on a
  // full pipe.
  std::vector<std::string> bytes(fds.size());
  std::vector<pollfd> open;
  for (int fd : fds) open.push_back({fd, POLLIN, 0});
  for (size_t left = open.size(); left > 0;) {
    if (::poll(open.data(), open.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (size_t w = 0; w < open.size(); ++w) {
      if (open[w].fd < 0 || open[w].revents == 0) continue;
      char buf[8192];
      const ssize_t n = ::read(open[w].fd, buf, sizeof buf);
      if (n > 0) {
        bytes[w].append(buf, size_t(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(open[w].fd);
        open[w].fd = -1;
        --left;
      }
    }
  }
  bool all_ended_well = !pids.empty();
  for (pid_t pid : pids) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) all_ended_well = false;
  }
  const bool none_started = pids.empty() && next->load() == 0;
  ::munmap(shared, 2 * sizeof(std::atomic<int32_t>));
  if (none_started) return WriteInvoicesHere(s, setting, folder, recs, err);

  std::vector<std::string> paths(recs.size()), written, messages;
  std::vector<bool> done(recs.size(), false);
  for (const std::string& b : bytes) {
    for (WorkerReport& r : ParseReports(b)) {
      if (r.index < 0 || size_t(r.index) >= recs.size()) continue;
      if (r.ok == 0) {
        messages.push_back(std::move(r.text));
        continue;
      }
      written.push_back(r.text);
      paths[size_t(r.index)] = std::move(r.text);
      done[size_t(r.index)] = true;
    }
  }
  const bool complete = std::all_of(done.begin(), done.end(), [](bool d) { return d; });
  if (!complete || !all_ended_well) {
    RemoveAll(written);
    for (const std::string& m : messages) err << m;
    if (messages.empty())
      err << "kvx pdf invoices: PDF-filerna kunde inte skrivas i \"" << Cp1252ToUtf8(folder)
          << "\"\n";
    return {};
  }
  // Two invoices that came out under one name (two invoices with one number
  // and customer, in damaged files) are written again one after the other,
  // so that which of them the name holds is the same as in one process.
  std::set<std::string> names;
  for (const std::string& p : paths) {
    if (!names.insert(platform::FoldedName(p)).second) {
      RemoveAll(written);
      return WriteInvoicesHere(s, setting, folder, recs, err);
    }
  }
  return paths;
}

// The invoices written side by side by at most kMaxPdfWorkers processes (at
// most one per core, at least kDocumentsPerWorker documents each); one
// after the other in this process when it already has a Qt application.
std::vector<std::string> WriteInvoices(data::DataSession& s,
                                       const framework::UtskriftInstRec& setting,
                                       const std::string& folder, const std::vector<int32_t>& recs,
                                       std::ostream& err) {
  const int workers = PdfWorkers(recs.size());
  if (workers < 2 || QGuiApplication::instance() != nullptr)
    return WriteInvoicesHere(s, setting, folder, recs, err);
  return WriteInvoicesInWorkers(s, setting, folder, recs, workers, err);
}

}  // namespace

int PdfWorkers(size_t documents) {
  const size_t by_documents = std::max<size_t>(1, documents / kDocumentsPerWorker);
  return int(std::min<size_t>({size_t(kMaxPdfWorkers), size_t(CoresAvailable()), by_documents}));
}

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

// Tries the named file, else the user's own settings file, else the presets. A named file that
// cannot be used is a refusal; the user's own file only causes a message before the presets are
// taken, and its absence is silent.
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
  // A named file is tried even when it does not exist, so that the failed open leads to the
  // message below. An empty path, from an empty configuration home, goes straight to the presets.
  if (!path.empty() && (!file.empty() || env->FileExists(path))) {
    std::unique_ptr<platform::File> f;
    uint64_t length = 0;
    auto konfig = std::make_unique<framework::KonfigRec>();
    // The steps stop at the first failure, and a file of any other length than kSettingsFileSize
    // is rejected before its content is read.
    bool ok = env->OpenFile(path, platform::OpenMode::kReadOnly, &f) == 0 &&
              f->Length(&length) == 0 && length == framework::kSettingsFileSize &&
              ReadAt(*f, 0, konfig->data(), framework::KonfigRec::kSize);
    // The selected slot comes from the file, so a value outside 1..kSettingSlots falls back to 1
    // before an offset is computed from it.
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
  // Needed only as an argument of the preset call; it is dropped on return and just `setting`
  // reaches the caller.
  auto konfig = std::make_unique<framework::KonfigRec>();
  framework::PresetUtskrift(1, profile, setting, konfig.get());
  return true;
}

// The engine gets plain pointers to the canvas and the setting held here, so both must stay in
// place for as long as it prints.
PdfOutput::PdfOutput(const framework::UtskriftInstRec& setting)
    : setting_(setting), profile_(setting.profil()) {
  canvas_ = std::make_unique<printing::QtPrintCanvas>(&framework::PdfOnlyPrinters());
  engine_.set_canvas(canvas_.get());
  engine_.set_print_setting(&setting_);
}

void PdfOutput::FolderSwept(const std::string& folder) {
  canvas_->set_folder_swept(folder);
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

  const std::vector<std::string> written = WriteInvoices(s, setting, folder, recs, err);
  if (written.size() != recs.size()) return kExitPdfRefused;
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
  const std::unique_ptr<QGuiApplication> app = GuiApplicationForCommand();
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

// The records are collected inside the print callback because the company is open only within
// PdfOneFile.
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
        // After a broken walk nothing is printed, so the canvas reports no path and WriteDocument
        // fails: a list cut short never becomes a PDF.
        if (walked) printing::PrintCustomerList(s, pdf.engine(), pdf.profile(), recs, nullptr);
      },
      out, err);
  return walked ? status : kExitPdfRefused;
}

// Unlike the customer list, no record list is handed over; the printout works from the session
// with the year's invoice file open.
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
