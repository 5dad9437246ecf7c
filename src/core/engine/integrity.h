// The integrity check: reads a fileblock's files and lists every problem it
// finds, one text per problem, in Swedish (UTF-8; the bytes of keys outside
// ASCII are shown as \xNN). It never writes and never stops at
// damage: a damaged file is what it is there to describe.
//
// It checks the data header and the free chain of records, every KeyHeader,
// the free chain of pages, every B-tree (the invariants T1..T6 listed in
// btree.h, plus pages that are neither in the tree nor free) and the journal
// (empty, or holding images to replay).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/engine/fileblock.h"

namespace kv::engine {

// Reads n bytes at an offset of a file; false when they cannot all be read.
using ReadAtFn = std::function<bool(int64_t offset, uint8_t* buf, size_t n)>;

// Checks index `index_no` (1-based) of a fileblock: its KeyHeader as held in
// `state`, its free chain of pages and its tree, reading the index file
// through `read`. `row_count` is the number of page rows the file holds.
// Problems are appended to `problems`.
void CheckIndex(const ReadAtFn& read, int64_t row_length, int32_t row_count,
                const IndexState& state, int index_no, std::vector<std::string>* problems);

// Checks an open fileblock (opened for reading only or the normal way): the
// headers as they lie on disk, and that they agree with the fileblock's
// in-memory copies, then everything listed at the top. Reads the files
// directly, never through the page pool, and leaves the engine status alone.
// Returns the problems found; empty when the fileblock is sound.
std::vector<std::string> CheckFileBlock(FileBlock& fb);

// The key a record in use has in index `index_no` (1-based), from the
// record's `size` bytes (DataStatus first).
using RecordKeyFn = std::function<std::string(int index_no, const uint8_t* record, size_t size)>;

// Checks that the indexes and the records of an open fileblock agree: every
// entry points to a record in use inside the data file. With `key_of` (the
// files whose key is known from the record), every record in use has exactly
// one entry in each index, holding the key `key_of` gives it (cut to the
// index's key length). Reads through the engine's own operations, one
// problem text per entry or record; the engine status is cleared afterwards.
std::vector<std::string> CheckIndexesAgainstRecords(FileBlock& fb, const RecordKeyFn& key_of);

}  // namespace kv::engine
