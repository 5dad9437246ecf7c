// The export of chosen invoices of the open company and year as e-invoices
// (peppol_invoice.h), which `kvx export peppol` and the invoice register's
// "e-faktura (Peppol)..." share: every invoice is read with its customer and
// made into its document first, so that the refusals are all known before
// anything is written; then the documents not refused are written into a
// folder, each file whole or not at all.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/data/company_files.h"
#include "core/invoicing/peppol_invoice.h"

namespace kv::invoicing {

// One invoice's document, with the name of its file (Windows-1252).
struct PeppolFile {
  std::string fnr;
  std::string name;
  PeppolDocument doc;
};

struct PeppolBatch {
  std::vector<PeppolFile> files;  // in the order asked for
  bool ini_damaged = false;       // KundVX64.ini could not be read whole
  std::string failure;            // Windows-1252: an invoice could not be read
  // The refusals of every invoice, in order.
  std::vector<std::string> Refusals() const;
  size_t refused() const;
};

// What the files of the register do not hold about an invoice (its
// customer's Peppol id and organisation number, the invoice it credits).
using PeppolLinksFn = std::function<PeppolLinks(const data::FakturaRec&, int32_t kundrec)>;

// The same from the company's own store (core/data/own_store.h): the
// customer's contact fields, and the credit link with the credited
// invoice's date when that invoice is in the open year's file (the working
// invoice record is then that invoice).
PeppolLinks StoredPeppolLinks(data::DataSession& s, const data::FakturaRec& faktura);

// Reads the invoices at `recs` (record numbers in the open invoice file) with
// their customers and makes their documents, with the company's payment
// options and e-invoice settings from its KundVX64.ini and the links from
// `links` (unset: StoredPeppolLinks). The working records are as they were
// afterwards.
PeppolBatch BuildPeppolDocuments(data::DataSession& s, const std::vector<int32_t>& recs,
                                 const PeppolLinksFn& links = {});

// Writes every document not refused into `folder` (Windows-1252) under its
// name, each whole or not at all (core/platform/atomic_file.h; what a killed
// write left in the folder is removed first); a name already taken by another document of the batch
// gets " (2)", " (3)" ... before ".xml". The paths written go to `written`. "" or the reason
// (Windows-1252) why a file could not be written; the files of the batch written before it stay.
std::string WritePeppolFiles(const std::string& folder, const PeppolBatch& batch,
                             std::vector<std::string>* written);

}  // namespace kv::invoicing
