// The checks of a customer's contact fields as they are entered (the
// customer dialog's "mer..." page, kvx import customers): an e-mail address,
// a telephone number, a Swedish organisation number (ten digits with a
// valid Luhn check digit, "556732-1707") and a Peppol id ("scheme:id",
// four digits, a colon, an id). Each check gives a Swedish message
// (Windows-1252) for a field that is not empty and not sound, else "".
#pragma once

#include <string>
#include <string_view>

#include "core/data/own_store.h"

namespace kv::invoicing {

std::string EpostProblem(std::string_view text);
std::string TelefonProblem(std::string_view text);
std::string OrgnrProblem(std::string_view text);
std::string PeppolProblem(std::string_view text);

// The first problem of the four fields, "" when every one is sound; `field`
// receives the field's index (0 e-mail, 1 telephone, 2 organisation
// number, 3 Peppol id).
std::string ContactProblem(const data::CustomerContact& contact, int* field = nullptr);

// The fields without blanks around them.
data::CustomerContact TrimmedContact(data::CustomerContact contact);

}  // namespace kv::invoicing
