// Removing companies with their files: every company at once, for a new,
// empty company database ("skapa nya"), or one company from the delete-
// company menu. Both ask before anything is deleted and report the files they
// could not delete.
#pragma once

#include <cstdint>

#include "core/data/company_files.h"

namespace kv::data {

// "skapa nya": after the question (when companies exist) replaces the
// information file by an empty one and deletes the customer and invoice
// files of every company, so that a new company never opens another
// company's old files. No company is selected afterwards.
void CreateNewFiles(DataSession& s);

// Deletes company a (1..8) after the question "QvDataBas: <name> raderas ":
// its customer file, every invoice file and its record in the information
// file. Only with the company database present and no company open. True
// when the company was deleted.
[[nodiscard]] bool EraseCompany(DataSession& s, int32_t a);

// The delete-company menu item of company k: closes the current company,
// EraseCompany, and selects the current company again unless it was the one
// deleted. The settings' current company follows; the caller refreshes the
// menus.
void DeleteCompany(DataSession& s, int32_t k);

}  // namespace kv::data
