// The calls through which the application reaches the storage engine: one
// wrapper per engine operation, each forwarding to the operation of the same
// name (CreateFileBlock to MakeFileBlock) and leaving the outcome in the
// engine status (IsamSucceeded, IsamError) for the caller to read. Two of them
// add behaviour: InitIsam takes the network mode from the command line, asks
// for 200 page buffers and reports a failed start in a box; AddKey, FindKey
// and DeleteKey cut the key to its first 30 characters.
//
// The record calls take a record of the program's own types as well as a raw
// buffer. With a record, a data file whose record length differs from the
// record's size (a damaged or foreign file) is read and written through a
// buffer of the file's length, so that neither side is overrun.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/counted_string.h"
#include "core/data/records.h"
#include "core/engine/btree.h"
#include "core/engine/fileblock.h"

namespace kv::data {

using engine::FileBlock;
using engine::KeySpecTable;

constexpr int kPageBuffers = 200;
constexpr int kNetModeSingle = 0;
constexpr int kNetModeNetwork = 2;

// The program's command-line parameters (8-bit text, without the program
// name); the shell hands them over before the engine is started.
void SetCommandLineParameters(std::vector<std::string> parameters);
// Network mode 2 when a parameter contains "/NET" in any case, else 0.
int NetModeOf(const std::vector<std::string>& parameters);
// The failure text of a start, composed from the engine status and cut to 160
// characters.
std::string StartFailureText();
// The engine's latest failure as a user reads it: its message text, its number
// and the system error beside it, and the cause in words where the system
// error names one ("disken är full", "filen används av ett annat program",
// "ingen behörighet till filen"). Windows-1252.
std::string EngineFailureText();

// Starts the engine with the network mode of the command line and 200 page
// buffers. On failure shows StartFailureText() with message code 201 and
// returns false.
[[nodiscard]] bool InitIsam();
void ExitIsam();

void CreateFileBlock(const std::string& name, int32_t record_length, int16_t key_count,
                     const KeySpecTable& key_specs);

// The calls that add nothing to the engine are the engine's own entry points,
// named here so that callers in this namespace reach them as wrappers (a
// second function of the same signature would only make calls ambiguous, as
// the handle's namespace is searched too). OpenFileBlock with its default
// options opens for reading and writing, exclusively, with the journal on.
using engine::CloseFileBlock;
using engine::DeleteFileBlock;
using engine::OpenFileBlock;
// A raw `buffer` holds at least the file's RecordLength bytes.
using engine::AddRec;
using engine::ClearKey;
using engine::DeleteRec;
using engine::FileLen;
using engine::GetRec;
using engine::NextKey;
using engine::PutRec;
using engine::SearchKey;
using engine::UsedRecs;

// The same with a record of the program. A record shorter than the file's
// records is written padded with zeros; one that is longer reads as the
// file's record followed by zeros.
void AddRec(FileBlock* fb, int32_t& record, const KundRec& rec);
void AddRec(FileBlock* fb, int32_t& record, const FakturaRec& rec);
void AddRec(FileBlock* fb, int32_t& record, const InfoRec& rec);
void GetRec(FileBlock* fb, int32_t record, KundRec& rec);
void GetRec(FileBlock* fb, int32_t record, FakturaRec& rec);
void GetRec(FileBlock* fb, int32_t record, InfoRec& rec);
void PutRec(FileBlock* fb, int32_t record, const KundRec& rec);
void PutRec(FileBlock* fb, int32_t record, const FakturaRec& rec);
void PutRec(FileBlock* fb, int32_t record, const InfoRec& rec);

// Keys: `index` is 1..KeyCount; key texts are 8-bit and cut to their first
// 30 characters. (Called with an IsamKeyStr, which holds at most 30, these
// reach the engine's own entry points.)
void AddKey(FileBlock* fb, int index, int32_t data_ref, std::string_view key);
void FindKey(FileBlock* fb, int index, int32_t& data_ref, std::string_view key);
void DeleteKey(FileBlock* fb, int index, int32_t data_ref, std::string_view key);
using engine::AddKey;
using engine::DeleteKey;
using engine::FindKey;

}  // namespace kv::data
