#include "gui/print/invoice_email.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/common/user_interaction.h"
#include "core/data/ocr_reference.h"
#include "core/data/own_store.h"
#include "core/platform/codepage.h"
#include "core/printing/invoice_printout.h"
#include "core/printing/print_engine.h"
#include "core/settings/printer_platform.h"
#include "core/settings/settings_store.h"
#include "gui/print/program_canvas.h"

namespace kv::printing {

namespace {

using platform::Cp1252ToUtf8;

// How long xdg-email may take to hand a message to a running mail program.
constexpr int kHandOverMs = 3000;

bool IsEmailAddress(const std::string& a) {
  const size_t at = a.find('@');
  if (at == 0 || at == std::string::npos || a.find('@', at + 1) != std::string::npos) return false;
  if (a[0] == '-' || a[0] == '.') return false;
  auto alnum = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  for (size_t i = 0; i < at; ++i)
    if (!alnum(a[i]) && std::string_view("._%+-").find(a[i]) == std::string_view::npos)
      return false;
  const std::string domain = a.substr(at + 1);
  const size_t dot = domain.rfind('.');
  if (domain.empty() || !alnum(domain.front()) || dot == std::string::npos ||
      dot + 2 > domain.size() || domain.find("..") != std::string::npos)
    return false;
  for (char c : domain)
    if (!alnum(c) && c != '.' && c != '-') return false;
  return true;
}

void Say(const std::string& text) {
  common::MyMsg().Assign(text);
}

// Only letters, digits and / . _ - (a path no field syntax can misread).
bool PlainPath(const std::string& path) {
  if (path.empty()) return false;
  for (char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '.' || c == '_' || c == '-';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

std::string ComposeSafeText(std::string_view text, bool multiline) {
  std::string out;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\'') {
      out += "\u2019";
    } else if (c == '\\') {
      out += '/';
    } else if ((u < 0x20 && !(multiline && c == '\n')) || u == 0x7F) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string HandOffName(std::string_view readable) {
  std::string_view rest = readable.substr(0, readable.rfind(".pdf"));
  const size_t blank = rest.find(' ');
  std::string first(rest.substr(0, blank));
  if (first != "Kvitto") first = "Faktura";
  std::string number;
  if (blank != std::string_view::npos) {
    rest.remove_prefix(blank + 1);
    for (char c : rest.substr(0, rest.find(' '))) {
      const bool plain =
          (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
      number += plain ? c : '_';
    }
  }
  return number.empty() ? first + ".pdf" : first + "_" + number + ".pdf";
}

std::string HandOffFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString() +
         "/KundVX64-epost";
}

bool PrepareHandOff(InvoiceMail& mail, std::string* why, const std::string& folder) {
  if (!mail.recipient.empty() && !IsEmailAddress(mail.recipient)) mail.recipient.clear();
  mail.subject = ComposeSafeText(mail.subject, false);
  mail.body = ComposeSafeText(mail.body, true);
  const std::string dir = folder.empty() ? HandOffFolder() : folder;
  const std::string copy =
      dir + "/" + HandOffName(std::filesystem::path(mail.attachment).filename().string());
  if (!PlainPath(copy)) {
    *why = "e-postprogrammet kan missf\xF6rst\xE5 s\xF6kv\xE4gen " + platform::Utf8ToCp1252(copy);
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ec);
  std::filesystem::copy_file(mail.attachment, copy,
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    *why = "PDF-filen kan inte kopieras till " + platform::Utf8ToCp1252(dir) + " (" +
           platform::Utf8ToCp1252(ec.message()) + ")";
    return false;
  }
  mail.attachment = copy;
  return true;
}

std::string CustomerEmailAddress(const data::KundRec& kund, std::string_view contact_email) {
  // The contact field first, when it holds an address the hand-off takes.
  const std::string contact = Unpadded(contact_email);
  if (IsEmailAddress(contact)) return contact;
  const data::TAdress address = kund.adress();
  for (int line = 1; line <= 5; ++line) {
    const std::string a = Unpadded(address.line(line));
    if (IsEmailAddress(a)) return a;
  }
  return {};
}

InvoiceMail MakeInvoiceMail(const data::InfoRec& info, const data::FakturaRec& faktura,
                            const data::KundRec& kund, const data::PaymentOptions& payment,
                            const std::string& pdf_path, std::string_view contact_email) {
  const std::string number = Unpadded(faktura.fnr());
  const std::string company = Unpadded(info.Company());
  InvoiceMail m;
  m.recipient = faktura.kundrec() > 0 ? CustomerEmailAddress(kund, contact_email) : std::string();
  m.subject = Cp1252ToUtf8("Faktura " + number + " fr\xE5n " + company);
  std::string body =
      "Hej!\n\nH\xE4r kommer faktura " + number + " fr\xE5n " + company + " (bifogad som PDF).\n\n";
  if (faktura.betald()) {
    body += "Fakturan \xE4r betald.\n";
  } else {
    body += "Att betala: " + Unpadded(common::FormatAmount(faktura.totals(), 1)) + " kr\n";
    const std::string due = Unpadded(faktura.fDatum());
    if (!due.empty()) body += "F\xF6rfallodag: " + due + "\n";
    const std::string ocr = data::OcrReference(faktura.fnr(), payment.ocr);
    if (!ocr.empty()) body += "OCR-referens: " + ocr + "\n";
  }
  body += "\nMed v\xE4nliga h\xE4lsningar\n" + company + "\n";
  m.body = Cp1252ToUtf8(body);
  m.attachment = Cp1252ToUtf8(pdf_path);
  return m;
}

QStringList XdgEmailArguments(const InvoiceMail& mail) {
  QStringList args = {"--utf8",
                      "--subject",
                      QString::fromStdString(mail.subject),
                      "--body",
                      QString::fromStdString(mail.body),
                      "--attach",
                      QString::fromStdString(mail.attachment)};
  // Only an address that passed the check, which never starts with "-".
  if (!mail.recipient.empty()) args << QString::fromStdString(mail.recipient);
  return args;
}

bool StartMailComposer(const InvoiceMail& mail, std::string* why) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
  if (program.isEmpty()) {
    *why = "xdg-email saknas (paketet xdg-utils)";
    return false;
  }
  auto process = std::make_unique<QProcess>();
  process->setProgram(program);
  process->setArguments(XdgEmailArguments(mail));
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  process->start();
  if (!process->waitForStarted(10000)) {
    *why = "xdg-email kan inte startas";
    return false;
  }
  // xdg-email ends at once when it hands the mail to a mail program that is
  // running, but when it had to start the program it waits for that program
  // to end. Still running after a short while, it has started the composer:
  // it is left to run, and its process object goes when it ends.
  if (!process->waitForFinished(kHandOverMs)) {
    QProcess* running = process.release();
    running->setParent(QCoreApplication::instance());
    QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
    return true;
  }
  if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
    *why = "xdg-email misslyckades (" + std::to_string(process->exitCode()) + ")";
    return false;
  }
  return true;
}

int32_t EmailInvoices(data::DataSession& s, const std::vector<int32_t>& picked, QWidget* owner) {
  framework::SettingsStore& store = framework::Settings();
  if (!store.started()) return 0;
  // The current print setting's page and fonts, on the built-in PDF printer.
  framework::SkrivarProfil profile = store.utskrift().profil();
  profile.set_device_name(framework::PrinterPlatform::kPdfPrinterName);
  const data::PaymentOptions payment =
      data::LoadPaymentOptions(s.PathOf(data::kProgramIniName), s.state().curCompany, s.info());
  int32_t sent = 0;
  for (int32_t rec : picked) {
    QtCanvas().forget_last_pdf_path();
    PrintInvoiceOriginals(s, Printer(), profile, {rec}, owner);
    const std::string pdf = QtCanvas().last_pdf_path();
    if (Printer().praborted()) break;
    if (pdf.empty()) continue;
    std::string why;
    InvoiceMail mail =
        MakeInvoiceMail(s.info(), s.faktura(), s.kund(), payment, pdf,
                        data::GetCustomerContact(s.own_store(), s.faktura().kundrec()).epost);
    if (!PrepareHandOff(mail, &why) || !StartMailComposer(mail, &why)) {
      Say(common::Cut(why + "; PDF: " + pdf, MyMsgStrng::kCapacity));
      common::CurrentUserInteraction().Beep(440, 100);
      break;
    }
    Say(common::Cut("E-post med " + pdf + " till e-postprogrammet", MyMsgStrng::kCapacity));
    ++sent;
  }
  return sent;
}

}  // namespace kv::printing
