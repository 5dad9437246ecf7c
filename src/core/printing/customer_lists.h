// The two customer printouts of the "rapporter" -> "kunder" menu: the
// customer list ("lista", a report through the print engine: name, contact,
// four address lines, giro numbers, invoice counts and sums of each customer)
// and the customer address labels ("etiketter", one label sheet: a header
// label, one label per customer with name and three address lines, and a
// trailer label with the count).
//
// Both take the customers picked in the pick list as record numbers of the
// current company's customer file, in pick-list order, and load each into
// the working customer record; a number that is not (or no longer) a
// customer in use is passed over and not counted. `all` tells that every
// customer was picked. Texts are Windows-1252.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/data/company_files.h"
#include "core/data/records.h"
#include "core/printing/labels.h"
#include "core/printing/print_engine.h"
#include "core/settings/settings_file_layout.h"

namespace kv::printing {

// The label texts of the address labels.
std::string CustomerLabelHeader(std::string_view company, bool all);
std::string CustomerLabelText(const data::KundRec& k);
std::string CustomerLabelTrailer(int32_t printed, int32_t picked, bool all);

// The address labels on `sheet` (its label setting and printer). Returns the
// number of customer labels placed.
int32_t PrintCustomerLabels(data::DataSession& s, LabelSheet& sheet,
                            const std::vector<int32_t>& picked, bool all, void* owner);

// The customer list on `engine` with the printer `profile` (in the program,
// the current print setting's). Returns the number of customers printed.
int32_t PrintCustomerList(data::DataSession& s, PrintEngine& engine,
                          const framework::SkrivarProfil& profile,
                          const std::vector<int32_t>& picked, void* owner);

// The list's column header and the entry of one customer (three lines in
// the small font), as the list prints them into its open job.
void PrintCustomerListHeader(PrintEngine& e);
void PrintCustomerEntry(PrintEngine& e, const data::KundRec& k);

// The two menu commands' printing, on the program's label job (`Labels()`)
// and print engine (`Printer()`) with the current print setting's printer:
// the main window calls them with what the pick list "Välj kund(er)"
// returned, after the user confirmed it.
int32_t PrintCustomerLabels(data::DataSession& s, const std::vector<int32_t>& picked, bool all,
                            void* owner);
int32_t PrintCustomerList(data::DataSession& s, const std::vector<int32_t>& picked, void* owner);

}  // namespace kv::printing
