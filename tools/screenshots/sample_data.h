// The sample data the screenshots show, made through the program's own
// operations in a folder of the caller's (a temporary home): the settings
// file, a data directory with two companies, customers and invoices of the
// first, and the label and giro files. Texts carry Swedish letters and are
// stored in Windows-1252 as the program stores them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/giro/giro_file.h"
#include "core/labels/label_file.h"
#include "core/settings/settings_store.h"

namespace kv::screenshots {

// The companies and the year the main window opens with.
constexpr int32_t kSampleCompany = 1;
constexpr int16_t kSampleYear = 3;

// Starts `store` (which makes the settings file and the folders under its
// documents folder), makes in its default data directory company 1 with
// customers and invoices of year 3 and company 2 with a customer, saves
// company 1 as the program's current company and ends the store again, which
// writes the settings file. False when a file could not be made.
bool MakeSampleCompanies(framework::SettingsStore& store);

// Label texts in the open label file. False when one could not be added.
bool AddSampleLabels(framework::EtikettStore& labels);

// Forms in the open giro file of `kind`, stored as their dialogs store them:
// a plusgiro and a postgiro form in the file the two kinds share, or a
// bankgiro form. The record numbers added, in that order.
std::vector<int32_t> AddSampleGiroForms(framework::giro::GiroStore& giro,
                                        framework::giro::Tgirotyp kind);

}  // namespace kv::screenshots
