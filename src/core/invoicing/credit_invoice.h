// Credit invoices: a new invoice that credits an invoice of the open year,
// whole or chosen item lines, with the amounts negated and a first line
// "Kreditering av faktura <nummer>". It is booked as every invoice is (the
// register operation FaktAdd) and linked to the invoice it credits in the
// company's own store (own_store.h), in one operation of the operation log;
// a whole invoice credited and its credit invoice are both marked paid, so
// that neither is overdue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/data/company_files.h"

namespace kv::invoicing {

// The item lines (1..13) of `faktura` that hold a text or an amount.
std::vector<int> ItemLinesOf(const data::FakturaRec& faktura);

// The record of the open year's invoice numbered `fnr`, 0 when none.
int32_t FindInvoiceByNumber(data::DataSession& s, const std::string& fnr);

struct CreditOutcome {
  bool ok = false;
  int32_t rec = 0;      // the credit invoice's record
  std::string fnr;      // and its number
  std::string message;  // the refusal or failure, Swedish, Windows-1252
};

// Credits invoice record `original` of the open year: its lines `lines`
// (numbers 1..13 of its item lines; empty: the whole invoice, with its
// freight, fee and insurance). Refused, with nothing changed, for a credit
// invoice (an amount below zero, or a link to the invoice it credits),
// a line the invoice does not have, an invoice credited whole
// already (or, for a whole credit, credited in part), and a whole invoice
// of 13 lines (no room for the first line). The working FakturaRec holds
// the credit invoice afterwards.
CreditOutcome CreditInvoice(data::DataSession& s, int32_t original, const std::vector<int>& lines);

}  // namespace kv::invoicing
