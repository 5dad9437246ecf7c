// Removing companies with their files: every company at once, for a new,
// empty company database ("skapa nya"), or one company from the delete-
// company menu. Both ask before anything is deleted and report the files they
// could not delete.
//
// Done whole across a kill or a power loss: after the question, and before
// the first file is deleted, the removal is written down in the marker file
// "KundVX.Rem" of the data directory (whole, through
// core/platform/atomic_file.h, so it is there complete or not at all), and
// the marker is deleted when the removal is done. A marker found when the
// information file is next opened (the program's start, any kvx command,
// DataSession::OpenInfoBase) is a removal that a kill broke off:
// `FinishInterruptedRemoval` does the rest of it, without asking again, so
// the files are as before the removal (no marker: nothing was deleted yet)
// or as after it, never between. Its steps may all be done again: a file or
// record already gone is passed over.
//
// The marker is text, each line ended by a line feed (0x0A):
//   line 1: "KVX-REMOVE 1" (its kind and version)
//   line 2: "all" (skapa nya: every company's files, KundVX64.ini and the
//           information file made anew, empty) or "company N" (N = 1..8:
//           company N's customer and invoice files, its section of
//           KundVX64.ini and its record of the information file)
// A marker of any other content describes nothing and is deleted.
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

// The marker's file name in the data directory.
constexpr const char* kRemovalMarkerName = "KundVX.Rem";

// Finishes a removal that a kill broke off (see above), with the information
// file closed; true when a marker was found.
bool FinishInterruptedRemoval(const DataSession& s);

}  // namespace kv::data
