// kvx credit: a credit invoice of an invoice of a year, whole or chosen
// lines, made as the invoice register's "kreditera..." makes it
// (core/invoicing/credit_invoice.h). Its number is written on standard
// output (exit 0); a refusal or failure on standard error (exit 2), with
// nothing changed.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kv::kvx {

// The command, with the arguments that follow "credit".
int RunCredit(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kv::kvx
