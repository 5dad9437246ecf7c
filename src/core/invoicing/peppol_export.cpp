/*
 * Works in two passes, first documents in memory, then files on disk. BuildPeppolDocuments moves
 * the session's shared working records from invoice to invoice, copies what it needs and puts the
 * records back at the end. WritePeppolFiles needs no session and looks only at the batch it is
 * given. It skips refused documents but does not test failure or ini_damaged, so those are for the
 * caller to look at between the passes.
 */
#include "core/invoicing/peppol_export.h"

#include <set>

#include "core/common/messages.h"
#include "core/data/own_store.h"
#include "core/data/payment_options.h"
#include "core/data/program_ini.h"
#include "core/data/register_ops.h"
#include "core/engine/status.h"
#include "core/platform/atomic_file.h"
#include "core/platform/file_env.h"

namespace kv::invoicing {

std::vector<std::string> PeppolBatch::Refusals() const {
  std::vector<std::string> all;
  for (const PeppolFile& f : files)
    all.insert(all.end(), f.doc.refusals.begin(), f.doc.refusals.end());
  return all;
}

size_t PeppolBatch::refused() const {
  size_t n = 0;
  for (const PeppolFile& f : files) n += f.doc.refused() ? 1 : 0;
  return n;
}

PeppolLinks StoredPeppolLinks(data::DataSession& s, const data::FakturaRec& faktura) {
  PeppolLinks links;
  data::OwnStore& store = s.own_store();
  if (faktura.kundrec() > 0) {
    const data::CustomerContact contact = data::GetCustomerContact(store, faktura.kundrec());
    links.buyer_peppol_id = contact.peppol;
    links.buyer_org_number = contact.orgnr;
  }
  data::CreditLink credit;
  if (data::GetCreditLink(store, s.info().bokfval(), faktura.fnr(), credit)) {
    links.credited_number = credit.credited;
    // The credited invoice's date, when it is in the same year's file.
    int32_t rc = 0;
    bool exists = false, file_end = false;
    // This search moves the working invoice record to the credited invoice, so a `faktura` that
    // refers to s.faktura() must not be read after it. A credited invoice that is not found leaves
    // credited_date empty.
    data::FaktSelect(s, data::FindRtn, credit.credited, rc, exists, file_end);
    if (exists) links.credited_date = s.faktura().tDatum();
  }
  engine::IsamClearStatus();
  return links;
}

PeppolBatch BuildPeppolDocuments(data::DataSession& s, const std::vector<int32_t>& recs,
                                 const PeppolLinksFn& links) {
  PeppolBatch batch;
  const int company = s.settings().current_company();
  const data::ProgramIni ini = data::ProgramIni::Load(s.PathOf(data::kProgramIniName));
  const data::PaymentOptions payment = data::ReadPaymentOptions(ini, company, s.info());
  const PeppolSettings settings = ReadPeppolSettings(ini, company);
  batch.ini_damaged = ini.damaged();
  const data::FakturaRec saved_faktura = s.faktura();
  const data::KundRec saved_kund = s.kund();
  for (int32_t rc : recs) {
    int32_t at = rc;
    bool exists = false, file_end = false;
    data::FaktSelect(s, data::RcRtn, "", at, exists, file_end);
    if (!exists) {
      batch.failure = "fakturan i post " + std::to_string(rc) + " kunde inte l\xE4sas";
      break;
    }
    // Copies, not references: StoredPeppolLinks may move the working invoice record before
    // WritePeppolDocument reads these.
    const data::FakturaRec faktura = s.faktura();
    const data::KundRec kund = s.kund();
    PeppolFile file;
    file.fnr = faktura.fnr();
    file.name = PeppolFileName(faktura, kund);
    PeppolInput input{faktura, kund, s.info(), payment, settings, {}};
    input.links = links ? links(faktura, faktura.kundrec()) : StoredPeppolLinks(s, faktura);
    file.doc = WritePeppolDocument(input);
    batch.files.push_back(std::move(file));
  }
  // Reached after a failed read too, since the loop leaves by break; the documents made before the
  // failure stay in the batch.
  s.faktura() = saved_faktura;
  s.kund() = saved_kund;
  return batch;
}

std::string WritePeppolFiles(const std::string& folder, const PeppolBatch& batch,
                             std::vector<std::string>* written) {
  platform::Env* env = platform::CurrentEnv();
  platform::RemoveLeftoverTemporaries(env, folder);
  std::set<std::string> taken;
  for (const PeppolFile& f : batch.files) {
    if (f.doc.refused()) continue;
    std::string name = f.name;
    const std::string stem = name.substr(0, name.size() - 4);
    // insert().second is false while the folded name is taken, so a second "Faktura 12.xml"
    // becomes "Faktura 12 (2).xml" and a third "(3)". Only names of this batch are in `taken`.
    for (int n = 2; !taken.insert(platform::FoldedName(name)).second; ++n)
      name = stem + " (" + std::to_string(n) + ").xml";
    const std::string path = platform::PathIn(folder, name);
    if (uint32_t code = platform::WriteFileReplacing(env, path, f.doc.xml))
      return "\"" + path + "\" kan inte skrivas (systemfel " + std::to_string(code) + ")";
    if (written) written->push_back(path);
  }
  return "";
}

}  // namespace kv::invoicing
