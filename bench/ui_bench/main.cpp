// ui_bench: what a user waits for once the program runs, at the limits the
// program itself sets. It builds a data directory of eight companies, the
// first with 1,398 customers and ten years of 1,998 invoices each (names,
// addresses and item lines with Swedish letters), runs the program's main
// window on it offscreen, and times each step several times beside a floor
// measured in the same run:
//
//   step                                      floor
//   customer / invoice register, open+close   the same records read with the
//                                             engine, the same lines in a
//                                             bare QListWidget, shown, closed
//   invoice dialog on an existing invoice     the customer file read in key
//                                             order
//   invoice pick list, "&Alla", closed        as the invoice register
//   switching company, switching year         (the data layer's own reopen,
//                                             shown for comparison)
//   backup of the company                     a plain copy of the same files
//                                             over the previous copies
//   index rebuild of the company              a plain copy of the customer
//                                             and invoice files into new
//                                             files, and a read of the other
//                                             years' invoice files (the
//                                             rebuild reads them for the
//                                             customer links)
//   start-up with this data directory         startup_bench's bare window
//                                             with one line of text
//
// Targets: every window opens (and closes) in under 100 ms and within 1.5
// times its floor; a switch of company or year under 50 ms; the backup
// within 1.5 times its copy, the rebuild within 3 times its copy, the
// start-up within 1.5 times the bare window. It ends with the line
// "ui_bench: N of M steps within target".
//
//   ui_bench [--rounds N] [--small] [--customers N] [--invoices N] [--years N]
//            [--no-startup]
//
// --small is a quick run on 60 customers and two years of 80 invoices.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include "app/program_commands.h"
#include "bench_support/process_start.h"
#include "core/common/messages.h"
#include "core/common/user_interaction.h"
#include "core/data/backup.h"
#include "core/data/company_files.h"
#include "core/data/register_ops.h"
#include "core/engine/status.h"
#include "core/platform/codepage.h"
#include "core/platform/file_env.h"
#include "core/settings/settings_store.h"
#include "gui/invoicing/invoice_dialog.h"
#include "gui/print/program_canvas.h"
#include "gui/registers/customer_invoice_registers.h"
#include "gui/registers/pick_form.h"
#include "gui/registers/progress_window.h"
#include "gui/shell/company_session.h"
#include "gui/shell/main_form.h"
#include "gui/shell/store_settings.h"
#include "gui/widgets/links.h"
#include "gui/widgets/qt_user_interaction.h"
#include "support/no_flush_env.h"

namespace {

using namespace kv;

struct Sizes {
  int customers = data::kMaxKundInUse;
  int invoices = data::kMaxFakturaInUse;
  int years = 10;
  int companies = data::kMaxCompanies;
  int rounds = 7;
  bool startup = true;
};

// Boxes answered without a window: Yes to a question, OK otherwise. The last
// text is kept for the report of a step that went wrong.
class AnsweringInteraction : public common::UserInteraction {
 public:
  int ShowMessageBox(const common::MessageBox& box) override {
    last = box.text;
    return box.buttons == common::BoxButtons::kYesNo ? common::IDYES : common::IDOK;
  }
  std::optional<std::string> EnterNumber(const common::NumberRequest&) override {
    return std::nullopt;
  }
  void Beep(int, int) override {}
  std::string last;
};

// ---- The data directory ----

std::string Cp(const char* utf8) {
  return platform::Utf8ToCp1252(utf8);
}

const char* const kFirstNames[] = {"Åsa",    "Björn", "Gösta", "Märta", "Örjan",
                                   "Ingrid", "Åke",   "Sören", "Lena",  "Pär"};
const char* const kTrades[] = {"Bygg & Måleri", "Rörläggeri", "Trädgårdstjänst",
                               "Elektriska",    "Snickeri",   "Städservice",
                               "Bokföring",     "Färghandel", "Glasmästeri"};
const char* const kItems[] = {"Målning av fönsterbågar",   "Rörböj 90° förzinkad",
                              "Arbetstid, sönd. och helg", "Körersättning (mil)",
                              "Skåpdörr ek, 60 cm",        "Slipning av golv, kvm"};

// The customer's name, the key of the customer file: distinct, in an order
// that spreads the adds over the whole index.
std::string CustomerName(int company, int i, int customers) {
  int k = int((int64_t(i) * 7919) % customers);
  char nr[16];
  std::snprintf(nr, sizeof nr, " %04d", k);
  return Cp(kFirstNames[k % 10]) + "s " + Cp(kTrades[(k / 10) % 9]) +
         (company > 1 ? " HB" : " AB") + nr;
}

bool FillCustomers(data::DataSession& s, int company, int customers) {
  for (int i = 0; i < customers; ++i) {
    if (data::PrepareNewKund(s)) return false;
    s.kund().set_Company(CustomerName(company, i, customers));
    data::TAdress a = s.kund().adress();
    a.set_line(1, Cp("Storgatan ") + std::to_string(1 + i % 97));
    a.set_line(2, Cp("123 45 Västerås"));
    s.kund().set_adress(a);
    s.kund().set_referens(Cp(kFirstNames[i % 10]) + " " + Cp("Öberg"));
    int32_t rec = 0;
    data::KundAdd(s, data::RecordEdit::kNew, rec);
    if (!engine::IsamSucceeded()) return false;
  }
  return true;
}

bool FillInvoices(data::DataSession& s, int invoices, int customers, int year) {
  for (int i = 0; i < invoices; ++i) {
    if (data::PrepareNewFaktura(s)) return false;
    data::FakturaRec& f = s.faktura();
    f.set_kundrec(1 + int((int64_t(i) * 31 + year) % customers));
    double sum = 0;
    int lines = 2 + (i + year) % 4;
    for (int k = 0; k < lines; ++k) {
      data::FakturaSumRec line = f.fsum(k);
      line.set_txt(Cp(kItems[(i + k) % 6]));
      int16_t nn = int16_t(1 + (i * 7 + k) % 12);
      double price = double((i * 37 + k * 113) % 20000) / 8 + 0.25;
      line.set_nn(nn);
      line.set_aprice(price);
      line.set_totprice(nn * price);
      f.set_fsum(k, line);
      sum += nn * price;
    }
    f.set_totalx(sum);
    f.set_momsk(sum * 0.25);
    f.set_totals(sum * 1.25);
    f.set_betald(i % 3 == 0);
    int32_t rec = 0;
    data::FaktAdd(s, data::RecordEdit::kNew, rec);
    if (!engine::IsamSucceeded()) return false;
  }
  return true;
}

// The settings (made under $HOME as a first start makes them) and the data
// directory they name, filled without flushes. Company 1 is the one saved as
// current, with its last year selected.
bool BuildDataDirectory(const Sizes& z, const std::string& documents, std::string* data_dir) {
  framework::SettingsStore store;
  store.set_documents_folder(documents);
  shell::StoreCompanySettings settings(store, shell::kKundApp);
  store.ProgramInit(shell::kKundApp, 0, 0);
  bool ok = true;
  {
    test::NoFlushEnv no_flush;
    platform::SetCurrentEnv(&no_flush);
    data::DataSession s(settings);
    s.set_prepare_new_invoice([](data::DataSession& d) { data::NewFakturaRec(d); });
    s.DataInit();
    s.CreateInfoBase();
    for (int c = 1; ok && c <= z.companies; ++c) {
      bool full = c == 1;
      s.OpenCompany(true, 0);
      s.info().set_Company(Cp(full ? "Ängsbackens Måleri AB" : "Företag HB ") +
                           (full ? "" : std::to_string(c)));
      int32_t nr = 0;
      s.InfoAddPut(true, nr);
      s.CreateKundFile();
      int customers = full ? z.customers : 25;
      ok = nr == c && FillCustomers(s, c, customers);
      int years = full ? z.years : 1;
      for (int y = 1; ok && y <= years; ++y) {
        s.CloseFaktFile();
        s.info().set_bokfval(y);
        s.OpenFaktFile(true);
        ok = s.state().faktOpen && FillInvoices(s, full ? z.invoices : 30, customers, y);
      }
      s.CloseCompany();
    }
    settings.set_current_company(1);
    *data_dir = settings.data_dir();
    s.CloseInfoBase();
    s.DataExit();
    platform::SetCurrentEnv(nullptr);
  }
  const framework::KonfigRec& k = store.konfig();
  store.ProgramExit(k.form_scale(), k.window_left(), k.window_top(), k.window_width(),
                    k.window_height());
  return ok;
}

// ---- Timing ----

double Ms(const QElapsedTimer& t) {
  return double(t.nsecsElapsed()) / 1e6;
}

template <typename Fn>
double Timed(Fn fn) {
  QElapsedTimer t;
  t.start();
  fn();
  return Ms(t);
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs `action` on the modal window as soon as the event loop turns with
// one open; `*pending` stays true until it ran.
void WhenModal(std::function<void(QWidget*)> action, std::shared_ptr<bool> pending) {
  QTimer::singleShot(0, [action, pending] {
    if (!*pending) return;
    QWidget* w = QApplication::activeModalWidget();
    if (!w) {
      WhenModal(action, pending);
      return;
    }
    *pending = false;
    action(w);
  });
}

// Triggers `command`, which opens a modal window; `on_window` sees it shown
// and painted and closes it. The time from the trigger until the window is
// closed again; negative when no window opened.
double TimeModal(const std::function<void()>& command, std::function<void(QWidget*)> on_window) {
  auto pending = std::make_shared<bool>(true);
  WhenModal(
      [on_window](QWidget* w) {
        w->repaint();
        on_window(w);
      },
      pending);
  double ms = Timed(command);
  if (*pending) {
    *pending = false;
    return -1;
  }
  return ms;
}

// The floor of a list window: the lines in a bare QListWidget of a plain
// dialog, shown, painted and closed.
void ShowBareList(QWidget* owner, const std::vector<std::string>& lines, bool select_all) {
  QDialog d(owner);
  d.resize(483, 438);
  QListWidget list(&d);
  list.setGeometry(24, 24, 457, 345);
  list.setSelectionMode(QAbstractItemView::MultiSelection);
  for (const std::string& l : lines) list.addItem(shell::FromCp1252(l));
  if (select_all) list.selectAll();
  d.show();
  d.repaint();
  d.close();
}

// The lines of a register file read in key order with `select` (KundSelect
// or FaktSelect), each made by `line`.
template <typename Line>
std::vector<std::string> LinesInKeyOrder(data::DataSession& s,
                                         void (*select)(data::DataSession&, data::FixtRtnTypes,
                                                        std::string_view, int32_t&, bool&, bool&),
                                         Line line) {
  std::vector<std::string> lines;
  int32_t rc = 0;
  bool exists = false, end = false;
  select(s, data::ClearRtn, "", rc, exists, end);
  for (select(s, data::NextRtn, "", rc, exists, end); !end;
       select(s, data::NextRtn, "", rc, exists, end)) {
    if (exists) lines.push_back(line());
  }
  return lines;
}

std::vector<std::string> CustomerLines(data::DataSession& s) {
  return LinesInKeyOrder(s, &data::KundSelect,
                         [&s] { return registers::KundRegLine(s.kund()).str(); });
}

std::vector<std::string> InvoiceLines(data::DataSession& s) {
  return LinesInKeyOrder(s, &data::FaktSelect, [&s] {
    return registers::FakturaRegLine(s.faktura(), s.kund().Company()).str();
  });
}

// A plain, durable copy of the files of `names` (upper case) found in `from`:
// each read whole, written whole, flushed.
bool CopyPlain(const QString& from, const QString& to, const QStringList& names) {
  int copied = 0;
  for (const QString& f : QDir(from).entryList(QDir::Files)) {
    if (!names.contains(f.toUpper())) continue;
    QFile in(from + "/" + f), out(to + "/" + f);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
      return false;
    QByteArray bytes = in.readAll();
    if (out.write(bytes) != bytes.size() || !out.flush() || ::fsync(out.handle()) != 0)
      return false;
    ++copied;
  }
  return copied == names.size();
}

// ---- The report ----

struct Step {
  std::string name;
  std::vector<double> times, floor;
  double limit_ms = 0;     // 0: none
  double limit_ratio = 0;  // 0: none
  std::string note;
  bool failed = false;  // the step did not run as it should

  bool Within() const {
    double m = Median(times), f = Median(floor);
    if (failed || m < 0) return false;
    if (limit_ms > 0 && m >= limit_ms) return false;
    if (limit_ratio > 0 && f > 0 && m > limit_ratio * f) return false;
    return true;
  }
};

void Report(const std::vector<Step>& steps) {
  std::printf("%-44s %9s %9s %9s %7s  %s\n", "step (ms)", "median", "fastest", "floor", "ratio",
              "target");
  int ok = 0;
  for (const Step& s : steps) {
    double m = Median(s.times), f = Median(s.floor);
    double fastest = s.times.empty() ? -1 : *std::min_element(s.times.begin(), s.times.end());
    std::string target;
    if (s.limit_ms > 0) target = "< " + std::to_string(int(s.limit_ms)) + " ms";
    if (s.limit_ratio > 0) {
      char r[32];
      std::snprintf(r, sizeof r, "%s<= %.1fx floor", target.empty() ? "" : ", ", s.limit_ratio);
      target += r;
    }
    bool within = s.Within();
    ok += within;
    char floor_text[32] = "-", ratio_text[32] = "-";
    if (f > 0) {
      std::snprintf(floor_text, sizeof floor_text, "%.1f", f);
      std::snprintf(ratio_text, sizeof ratio_text, "%.2f", m / f);
    }
    std::printf("%-44s %9.1f %9.1f %9s %7s  %s  %s%s\n", s.name.c_str(), m, fastest, floor_text,
                ratio_text, target.c_str(), within ? "ok" : "MISSED",
                s.note.empty() ? "" : ("  (" + s.note + ")").c_str());
  }
  std::printf("ui_bench: %d of %d steps within target\n", ok, int(steps.size()));
}

int ArgValue(int argc, char** argv, int& i) {
  return i + 1 < argc ? std::max(1, std::atoi(argv[++i])) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Sizes z;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--rounds")) {
      z.rounds = ArgValue(argc, argv, i);
    } else if (!std::strcmp(argv[i], "--small")) {
      z.customers = 60;
      z.invoices = 80;
      z.years = 2;
    } else if (!std::strcmp(argv[i], "--customers")) {
      z.customers = std::min(ArgValue(argc, argv, i), int(data::kMaxKundInUse));
    } else if (!std::strcmp(argv[i], "--invoices")) {
      z.invoices = std::min(ArgValue(argc, argv, i), int(data::kMaxFakturaInUse));
    } else if (!std::strcmp(argv[i], "--years")) {
      z.years = std::min(ArgValue(argc, argv, i), 10);
    } else if (!std::strcmp(argv[i], "--no-startup")) {
      z.startup = false;
    } else {
      std::fprintf(stderr,
                   "usage: ui_bench [--rounds N] [--small] [--customers N] [--invoices N] "
                   "[--years N] [--no-startup]\n");
      return 2;
    }
  }

  // A private home: settings, documents and data directory.
  QTemporaryDir home;
  if (!home.isValid()) return 1;
  const QString h = home.path();
  QDir(h).mkpath("runtime");
  QDir(h).mkpath("backup");
  QDir(h).mkpath("copies");
  QFile::setPermissions(h + "/runtime",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("HOME", h.toUtf8());
  qputenv("XDG_CONFIG_HOME", (h + "/config").toUtf8());
  qputenv("XDG_RUNTIME_DIR", (h + "/runtime").toUtf8());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  AnsweringInteraction answers;
  common::SetUserInteraction(&answers);

  const std::string documents = platform::Utf8ToCp1252(
      QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString());
  std::string data_dir;
  double built = Timed([&] {
    if (!BuildDataDirectory(z, documents, &data_dir)) data_dir.clear();
  });
  if (data_dir.empty()) {
    std::fprintf(stderr, "ui_bench: the data directory could not be built\n");
    return 1;
  }
  const QString dir = QString::fromStdString(platform::Cp1252ToUtf8(data_dir));
  std::printf(
      "ui_bench: %d companies, the first with %d customers and %d years of %d invoices; "
      "%d rounds (built in %.1f s)\n",
      z.companies, z.customers, z.years, z.invoices, z.rounds, built / 1e3);
  std::fflush(stdout);

  std::vector<Step> steps;

  // The start-up, in a process of its own, before this one opens the files.
  if (z.startup) {
    const QString bin = QCoreApplication::applicationDirPath();
    const QString program = bin + "/../../src/app/KundVX64";
    const QString bare = bin + "/../startup_bench/startup_bench";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KUNDVX_EXIT_WHEN_SHOWN", "1");
    Step start{"start-up with this data directory", {}, {}, 0, 1.5, "floor: bare window with text"};
    for (int r = 0; r < z.rounds; ++r) {
      double a = bench::MsUntilShown(program, {}, env);
      double b = bench::MsUntilShown(bare, {"--bare-text"}, env);
      if (a < 0 || b < 0) {
        start.failed = true;
        start.note = "a window was not shown";
        break;
      }
      start.times.push_back(a);
      start.floor.push_back(b);
    }
    steps.push_back(start);
  }

  // The program's main window, started as main() starts it.
  framework::SettingsStore& store = framework::Settings();
  store.set_documents_folder(documents);
  printing::UseQtCanvas();
  registers::UseQtPickWindow();
  store.set_messages([](int code, std::string_view text) { common::MsgBox(code, text); });
  {
    shell::StoreSettings settings(store);
    shell::CompanySession session(store);
    data::DataSession& files = session.files();
    shell::ShellCommands commands = shell::ProgramCommands(session);
    // The backup's directory dialog answers with the bench's folder; the
    // progress window is the program's.
    const std::string backup_dir = platform::Utf8ToCp1252((h + "/backup").toStdString());
    commands.backup_files = [&files, backup_dir](QWidget* owner) {
      struct ToFolder : data::MaintenanceUi {
        QWidget* owner;
        std::string target;
        std::string ChooseDirectory(const std::string&, const std::string&) override {
          return target;
        }
        void OpenCounterNoCancel(int lines, const std::string& caption) override {
          registers::OpenCounterNoCancel(owner, lines, caption);
        }
        void SetCounterLine(int line, const std::string& text) override {
          registers::SetCounterLine(line, text);
        }
        void CloseCounter() override { registers::CloseCounter(); }
      } ui;
      ui.owner = owner;
      ui.target = backup_dir;
      data::BackupFiles(files, ui);
    };
    auto form = std::make_unique<shell::TMainForm>(session, settings, commands);
    form->show();
    QApplication::processEvents();
    if (!session.kundOpen() || !session.faktOpen() || files.CustomerCount() != z.customers ||
        files.InvoiceCount() != z.invoices) {
      std::fprintf(stderr, "ui_bench: the main window did not open the full company\n");
      return 1;
    }
    const int full_year = files.info().bokfval();

    Step kund{"customer register, open and close", {}, {}, 100, 1.5, ""};
    Step fakt{"invoice register, open and close", {}, {}, 100, 1.5, ""};
    Step dialog{"invoice dialog on an invoice, open, close", {}, {}, 100, 1.5,
                "floor: customer file in key order"};
    Step pick{"invoice pick list, all chosen, closed", {}, {}, 100, 1.5, ""};
    Step company_other{"switch to company 2 (menu)", {}, {}, 50, 0, "floor: data layer"};
    Step company_full{"switch back to company 1 (menu)", {}, {}, 50, 0, "floor: data layer"};
    Step year{"switch year (menu)", {}, {}, 50, 0, "floor: data layer"};
    Step backup{"backup of the company", {}, {}, 0, 1.5, "floor: plain copy"};
    Step rebuild{"index rebuild of the company", {}, {}, 0, 3, "floor: plain copy"};

    auto check_lines = [&](Step& step, int lines, int want) {
      if (lines != want && !step.failed) {
        step.failed = true;
        step.note = "showed " + std::to_string(lines) + " lines, not " + std::to_string(want);
      }
    };
    for (int r = 0; r < z.rounds; ++r) {
      // The registers, each beside its bare list.
      int lines = -1;
      auto count_register_lines = [&lines](QWidget* w) {
        auto* reg = qobject_cast<registers::TERegFormDlg*>(w);
        lines = reg ? reg->ERegListBox()->count() : -1;
        w->close();
      };
      kund.times.push_back(TimeModal([&] { form->mnuRegKunder->trigger(); }, count_register_lines));
      check_lines(kund, lines, z.customers);
      kund.floor.push_back(Timed([&] { ShowBareList(form.get(), CustomerLines(files), false); }));

      fakt.times.push_back(
          TimeModal([&] { form->mnuRegFakturor->trigger(); }, count_register_lines));
      check_lines(fakt, lines, z.invoices);
      fakt.floor.push_back(Timed([&] { ShowBareList(form.get(), InvoiceLines(files), false); }));

      // The invoice dialog on an invoice in the middle of the year.
      int32_t rc = z.invoices / 2;
      bool exists = false, end = false;
      data::FaktSelect(files, data::RcRtn, "", rc, exists, end);
      dialog.times.push_back(Timed([&] {
        invoicing::TFakturaDlgForm dlg(form.get(), false, files);
        lines = dlg.CustomerNames().size();
        dlg.show();
        dlg.repaint();
        dlg.close();
      }));
      check_lines(dialog, exists ? lines : -1, z.customers);
      dialog.floor.push_back(Timed([&] { CustomerLines(files); }));

      // rapporter > fakturor: the pick list, "&Alla", then "Avbryt".
      pick.times.push_back(TimeModal([&] { form->fakturor->trigger(); },
                                     [&lines](QWidget* w) {
                                       auto* p = qobject_cast<registers::TEPickForm*>(w);
                                       if (!p) {
                                         lines = -1;
                                         w->close();
                                         return;
                                       }
                                       p->allbtn()->click();
                                       p->repaint();
                                       lines = int(p->EPickListBox()->selectedItems().size());
                                       p->cancelBtn()->click();
                                     }));
      check_lines(pick, lines, z.invoices);
      pick.floor.push_back(Timed([&] { ShowBareList(form.get(), InvoiceLines(files), true); }));

      // The company and year menus; the window repainted after each.
      company_other.times.push_back(Timed([&] {
        form->selectCompanyActions[1]->trigger();
        form->repaint();
      }));
      company_full.times.push_back(Timed([&] {
        form->selectCompanyActions[0]->trigger();
        form->repaint();
      }));
      if (session.curCompany() != 1 || files.InvoiceCount() != z.invoices) {
        company_full.failed = true;
        company_full.note = "company 1 was not opened again";
      }
      company_other.floor.push_back(Timed([&] {
        files.CloseCompany();
        files.ReopenCompany(2);
      }));
      company_full.floor.push_back(Timed([&] {
        files.CloseCompany();
        files.ReopenCompany(1);
      }));
      if (z.years > 1) {
        int other = full_year > 1 ? full_year - 1 : 2;
        year.times.push_back(Timed([&] {
          form->yearActions[size_t(other - 1)]->trigger();
          form->repaint();
        }));
        year.times.push_back(Timed([&] {
          form->yearActions[size_t(full_year - 1)]->trigger();
          form->repaint();
        }));
        for (int y : {other, full_year}) {
          year.floor.push_back(Timed([&] {
            files.CloseFaktFile();
            files.info().set_bokfval(y);
            files.OpenFaktFile(false);
          }));
        }
        if (files.info().bokfval() != full_year || files.InvoiceCount() != z.invoices) {
          year.failed = true;
          year.note = "the year was not selected again";
        }
      }

      // File maintenance through the menu, each beside a plain copy.
      char year_text[8];
      std::snprintf(year_text, sizeof year_text, "%02d", full_year);
      // Not QString::arg: "%101" would read as the marker %10.
      const QString fakt_name = QString("FAKT") + year_text + "01";
      QStringList kund_fakt = {"KUND01.DAT", "KUND01.IX", fakt_name + ".DAT", fakt_name + ".IX"};
      form->RefreshState();
      // Each disk step starts on a settled disk (untimed): a flush commits
      // what the step before left unflushed (its renames, freed blocks), so
      // without this a step pays for the one before it.
      ::sync();
      backup.times.push_back(Timed([&] { form->backupAction->trigger(); }));
      if (answers.last.find("Fel") != std::string::npos) {
        backup.failed = true;
        backup.note = platform::Cp1252ToUtf8(answers.last);
      }
      files.CloseCompany();
      QStringList with_info = kund_fakt;
      with_info.append("DIDAZEZO.DAT");
      // The backup's floor writes over the copies of the round before, as
      // the backup does; the rebuild's writes new files, as the rebuild does.
      const QString copies = h + "/copies";
      ::sync();
      double copy = Timed([&] {
        if (!CopyPlain(dir, copies, with_info)) {
          backup.failed = true;
          backup.note = "the plain copy missed a file";
        }
      });
      backup.floor.push_back(copy);
      QDir(copies).removeRecursively();
      QDir(h).mkpath("copies");
      ::sync();
      rebuild.floor.push_back(Timed([&] {
        if (!CopyPlain(dir, copies, kund_fakt)) {
          rebuild.failed = true;
          rebuild.note = "the plain copy missed a file";
        }
        for (int y = 1; y <= z.years; ++y) {
          if (y == full_year) continue;
          QFile other(QString("%1/Fakt%2%3.DAT").arg(dir).arg(y, 2, 10, QChar('0')).arg("01"));
          if (!other.open(QIODevice::ReadOnly) || other.readAll().isEmpty()) {
            rebuild.failed = true;
            rebuild.note = "an invoice year could not be read";
          }
        }
      }));
      files.ReopenCompany(1);
      form->RefreshState();
      ::sync();
      rebuild.times.push_back(Timed([&] { form->rebuildIndexesAction->trigger(); }));
      if (files.CustomerCount() != z.customers || files.InvoiceCount() != z.invoices) {
        rebuild.failed = true;
        rebuild.note = "the rebuild lost records";
      }
      std::fprintf(stderr, "ui_bench: round %d of %d\n", r + 1, z.rounds);
    }
    steps.insert(steps.end(), {kund, fakt, dialog, pick, company_other, company_full});
    if (z.years > 1) steps.push_back(year);  // one year: nothing to switch to
    steps.insert(steps.end(), {backup, rebuild});
    form.reset();
  }
  common::SetUserInteraction(nullptr);
  Report(steps);
  return 0;
}
