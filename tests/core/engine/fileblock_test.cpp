// Fileblocks: file names, the data and index file layouts as made, opening
// checks, and the record operations with their free chain.
#include <cstring>

#include "core/engine/engine_fixture.h"
#include "core/engine/index_file.h"
#include "core/platform/byte_order.h"

namespace kv::engine {
namespace {

using platform::LoadLeI32;
using platform::StoreLeI32;

TEST(FileBlockNames, BuildsTheThreeNames) {
  struct Case {
    const char* name;
    const char* data;
    const char* index;
    const char* journal;
  } cases[] = {
      {"C:\\data\\Kund01", "C:\\data\\Kund01.DAT", "C:\\data\\Kund01.IX", "C:\\data\\Kund01.DIA"},
      {"Kund.old", "Kund.DAT", "Kund.IX", "Kund.DIA"},
      {"C:\\v1.2\\Kund", "C:\\v1.2\\Kund.DAT", "C:\\v1.2\\Kund.IX", "C:\\v1.2\\Kund.DIA"},
      {"/data/v1.2/Kund", "/data/v1.2/Kund.DAT", "/data/v1.2/Kund.IX", "/data/v1.2/Kund.DIA"},
      {"a.b.c", "a.b.DAT", "a.b.IX", "a.b.DIA"},
      {"D;I", "D.DAT", "I.IX", "D.DIA"},
      {"/x/D.dat;/y/I.idx;ignored", "/x/D.DAT", "/y/I.IX", "/x/D.DIA"},
  };
  for (const Case& c : cases) {
    FileBlockNames n = NamesOf(c.name);
    EXPECT_EQ(n.data, c.data) << c.name;
    EXPECT_EQ(n.index, c.index) << c.name;
    EXPECT_EQ(n.journal, c.journal) << c.name;
  }
}

class FileBlockTest : public test::EngineTest {
 protected:
  static KeySpecTable Specs(std::initializer_list<std::array<uint8_t, 2>> keys) {
    KeySpecTable t{};
    size_t i = 0;
    for (auto k : keys) t[i++] = k;
    return t;
  }

  FileBlock* Open(const std::string& name, const OpenOptions& options = {}) {
    FileBlock* fb = nullptr;
    OpenFileBlock(fb, name, options);
    return fb;
  }

  // A record of `length` bytes: DataStatus 0, then bytes made from `seed`.
  static std::vector<uint8_t> Record(int32_t length, int seed) {
    std::vector<uint8_t> r(static_cast<size_t>(length));
    for (size_t i = 4; i < r.size(); ++i) r[i] = uint8_t(seed * 31 + i);
    return r;
  }

  // Makes "Kund" with `count` records of length 40 and opens it.
  FileBlock* MakeWithRecords(int count) {
    MakeFileBlock(Path("Kund"), 40, 0, KeySpecTable{});
    FileBlock* fb = Open(Path("Kund"));
    EXPECT_NE(fb, nullptr);
    for (int i = 1; i <= count; ++i) {
      int32_t nr = 0;
      AddRec(fb, nr, Record(40, i).data());
      EXPECT_EQ(nr, i);
    }
    return fb;
  }

  static int32_t Le32At(const std::vector<uint8_t>& bytes, size_t offset) {
    return LoadLeI32(bytes.data() + offset);
  }
};

TEST_F(FileBlockTest, MakesTheDataFileByteForByte) {
  MakeFileBlock(Path("Kund"), 21, 0, KeySpecTable{});
  EXPECT_ISAM_OK();
  std::vector<uint8_t> expected = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0,
                                   0,    21,   0,    0,    0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ReadFileBytes(Path("Kund.DAT")), expected);
  EXPECT_FALSE(Exists(Path("Kund.IX")));
  EXPECT_FALSE(Exists(Path("Kund.DIA")));

  MakeFileBlock(Path("Big"), 100, 2, Specs({{10, 0}, {1, 1}}));
  EXPECT_ISAM_OK();
  auto dat = ReadFileBytes(Path("Big.DAT"));
  ASSERT_EQ(dat.size(), 100u);
  EXPECT_EQ(Le32At(dat, 12), 100);
  EXPECT_EQ(Le32At(dat, 16), 2);
  EXPECT_TRUE(std::all_of(dat.begin() + 21, dat.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(FileBlockTest, MakesTheIndexFileRowZero) {
  const std::string name = Path("Kund") + ";" + Path("Idx");
  MakeFileBlock(name, 50, 2, Specs({{10, 0}, {1, 1}}));
  EXPECT_ISAM_OK();
  auto ix = ReadFileBytes(Path("Idx.IX"));
  const size_t first = 62 * 10 + 564;  // PageBytes of KeyLen 10
  const size_t second = 62 * 1 + 564;
  ASSERT_EQ(ix.size(), first + second);
  std::vector<uint8_t> header1 = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0x04,
                                  0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 62,   0};
  EXPECT_TRUE(std::equal(header1.begin(), header1.end(), ix.begin()));
  EXPECT_EQ(Le32At(ix, first + 12), int32_t(second));
  EXPECT_EQ(ix[first + 20], 1);  // AllowDuplicates
  EXPECT_EQ(ix[first + 26], 62);
  size_t nonzero = size_t(std::count_if(ix.begin(), ix.end(), [](uint8_t b) { return b; }));
  EXPECT_EQ(nonzero, 4u + 2u + 1u + 4u + 2u + 1u + 1u);

  FileBlock* fb = Open(name);
  ASSERT_NE(fb, nullptr);
  EXPECT_EQ(fb->row_length, int64_t(first + second));
  EXPECT_EQ(fb->row_count, 0);
  EXPECT_EQ(fb->keys[0].key_len, 10);
  EXPECT_EQ(fb->keys[1].key_len, 1);
  EXPECT_EQ(fb->keys[1].slot_start, int64_t(first));
  EXPECT_EQ(PageOffset(*fb, 2, 3), int64_t(3 * (first + second) + first));
  CloseFileBlock(fb);
}

TEST_F(FileBlockTest, MakeRefusesBadArgumentsAndKeepsOldFiles) {
  MakeFileBlock(Path("Kund"), 40, 0, KeySpecTable{});
  auto old = ReadFileBytes(Path("Kund.DAT"));
  struct Case {
    int32_t record_length;
    int16_t key_count;
    KeySpecTable specs;
    int error;
  } cases[] = {
      {20, 0, {}, err::kRecordLength},
      {-5, 0, {}, err::kRecordLength},
      {40, 101, {}, err::kTooManyKeys},
      {20, 101, {}, err::kTooManyKeys},  // the last failing check wins
      {40, 1, Specs({{0, 0}}), err::kKeyLen},
      {40, 2, Specs({{5, 0}, {31, 0}}), err::kKeyLen},
  };
  for (const Case& c : cases) {
    MakeFileBlock(Path("Kund"), c.record_length, c.key_count, c.specs);
    EXPECT_ISAM_ERROR(c.error);
    EXPECT_EQ(ReadFileBytes(Path("Kund.DAT")), old);
    EXPECT_FALSE(Exists(Path("Kund.IX")));
  }
}

TEST_F(FileBlockTest, MakeReplacesAnExistingFileBlock) {
  FileBlock* fb = MakeWithRecords(3);
  CloseFileBlock(fb);
  WriteFileBytes(Path("Kund.DIA"), {0, 1, 2, 3});  // a journal left behind
  MakeFileBlock(Path("Kund"), 30, 1, Specs({{4, 0}}));
  EXPECT_ISAM_OK();
  EXPECT_EQ(ReadFileBytes(Path("Kund.DAT")).size(), 30u);
  EXPECT_FALSE(Exists(Path("Kund.DIA")));
  EXPECT_TRUE(Exists(Path("Kund.IX")));
}

TEST_F(FileBlockTest, MakeInAMissingFolderFails) {
  MakeFileBlock(Path("nowhere/Kund"), 40, 0, KeySpecTable{});
  EXPECT_ISAM_ERROR(err::kPathNotFound);
  EXPECT_EQ(IsamDosError(), 3);
}

TEST_F(FileBlockTest, OpensANewFileBlock) {
  MakeFileBlock(Path("Kund"), 40, 0, KeySpecTable{});
  FileBlock* fb = Open(Path("Kund"));
  ASSERT_NE(fb, nullptr);
  EXPECT_ISAM_OK();
  EXPECT_EQ(fb->stamp, kFileBlockStamp);
  EXPECT_FALSE(fb->index.file);
  EXPECT_EQ(FileLen(fb), 1);
  EXPECT_EQ(UsedRecs(fb), 0);
  EXPECT_EQ(ReadFileBytes(Path("Kund.DIA")).size(), 1u);
  CloseFileBlock(fb);
  EXPECT_ISAM_OK();
  EXPECT_EQ(fb, nullptr);
  EXPECT_EQ(ReadFileBytes(Path("Kund.DIA")).size(), 1u);
}

TEST_F(FileBlockTest, RecordsAreStoredAtTheirPlace) {
  FileBlock* fb = MakeWithRecords(3);
  auto dat = ReadFileBytes(Path("Kund.DAT"));
  ASSERT_EQ(dat.size(), 4u * 40u);
  EXPECT_EQ(Le32At(dat, 8), 3);
  auto r2 = Record(40, 2);
  EXPECT_TRUE(std::equal(r2.begin(), r2.end(), dat.begin() + 80));

  std::vector<uint8_t> buf(40);
  GetRec(fb, 0, buf.data());  // the header record
  EXPECT_ISAM_OK();
  EXPECT_TRUE(std::equal(buf.begin(), buf.end(), dat.begin()));
  GetRec(fb, 4, buf.data());
  EXPECT_ISAM_ERROR(err::kShortRead);
  GetRec(fb, -1, buf.data());
  EXPECT_ISAM_ERROR(err::kShortRead);

  auto changed = Record(40, 9);
  PutRec(fb, 2, changed.data());
  EXPECT_ISAM_OK();
  GetRec(fb, 2, buf.data());
  EXPECT_EQ(buf, changed);
  PutRec(fb, 0, changed.data());
  EXPECT_ISAM_ERROR(err::kPutRecZero);
  EXPECT_EQ(FileLen(fb), 4);
  EXPECT_EQ(UsedRecs(fb), 3);
  CloseFileBlock(fb);
}

TEST_F(FileBlockTest, FreeChainIsLastDeletedFirstReused) {
  FileBlock* fb = MakeWithRecords(10);
  DeleteRec(fb, 5);
  EXPECT_ISAM_OK();
  DeleteRec(fb, 9);
  EXPECT_ISAM_OK();
  EXPECT_EQ(UsedRecs(fb), 8);
  EXPECT_EQ(ReadFileBytes(Path("Kund.DIA")).size(), 1u);

  auto dat = ReadFileBytes(Path("Kund.DAT"));
  EXPECT_EQ(Le32At(dat, 0), 9);   // FreeHead
  EXPECT_EQ(Le32At(dat, 4), 2);   // FreeCount
  EXPECT_EQ(Le32At(dat, 8), 10);  // RecordCount
  EXPECT_EQ(Le32At(dat, 9 * 40), 5);
  EXPECT_EQ(Le32At(dat, 5 * 40), -1);
  auto r9 = Record(40, 9);  // the rest of a deleted record keeps its contents
  EXPECT_TRUE(std::equal(r9.begin() + 4, r9.end(), dat.begin() + 9 * 40 + 4));

  for (int32_t want : {9, 5, 11}) {
    int32_t nr = 0;
    AddRec(fb, nr, Record(40, 100 + want).data());
    EXPECT_ISAM_OK();
    EXPECT_EQ(nr, want);
  }
  dat = ReadFileBytes(Path("Kund.DAT"));
  EXPECT_EQ(Le32At(dat, 0), -1);
  EXPECT_EQ(Le32At(dat, 4), 0);
  EXPECT_EQ(Le32At(dat, 8), 11);
  EXPECT_EQ(dat.size(), 12u * 40u);
  EXPECT_EQ(ReadFileBytes(Path("Kund.DIA")).size(), 1u);

  DeleteRec(fb, 0);
  EXPECT_ISAM_ERROR(err::kDeleteRecRange);
  DeleteRec(fb, 12);
  EXPECT_ISAM_ERROR(err::kDeleteRecRange);
  CloseFileBlock(fb);
}

TEST_F(FileBlockTest, BrokenFreeChainIsRefusedAndChangesNothing) {
  struct Case {
    const char* what;
    int32_t free_head;
    int32_t link;  // first 4 bytes of record 2
  } cases[] = {
      {"head 0", 0, -1}, {"head above RecordCount", 4, -1}, {"head -3", -3, -1},
      {"link 0", 2, 0},  {"link above RecordCount", 2, 4},  {"link -2", 2, -2},
  };
  FileBlock* fb = MakeWithRecords(3);
  CloseFileBlock(fb);
  auto good = ReadFileBytes(Path("Kund.DAT"));
  for (const Case& c : cases) {
    auto bytes = good;
    StoreLeI32(bytes.data() + 0, c.free_head);
    StoreLeI32(bytes.data() + 4, 1);
    StoreLeI32(bytes.data() + 80, c.link);
    WriteFileBytes(Path("Kund.DAT"), bytes);
    fb = Open(Path("Kund"));
    ASSERT_NE(fb, nullptr) << c.what;
    int32_t nr = 99;
    AddRec(fb, nr, Record(40, 7).data());
    EXPECT_ISAM_ERROR(err::kFreeChain);
    EXPECT_EQ(nr, 0) << c.what;
    EXPECT_EQ(FileLen(fb), 4) << c.what;
    EXPECT_EQ(ReadFileBytes(Path("Kund.DAT")), bytes) << c.what;
    EXPECT_EQ(ReadFileBytes(Path("Kund.DIA")).size(), 1u) << c.what;
    CloseFileBlock(fb);
  }
}

TEST_F(FileBlockTest, OpenRefusesDamagedDataHeaders) {
  FileBlock* fb = MakeWithRecords(2);
  CloseFileBlock(fb);
  auto good = ReadFileBytes(Path("Kund.DAT"));
  struct Case {
    const char* what;
    size_t offset;
    int32_t value;
    int error;
  } cases[] = {
      {"InUse set", 20, 1, err::kOpenIndexOrInUse},
      {"KeyCount 101", 16, 101, err::kTooManyKeysInHeader},
      {"RecordLength 20", 12, 20, err::kRecordLength},
      {"RecordLength beyond the file", 12, 1000, err::kShortRead},
      {"RecordCount beyond the file", 8, 3, err::kShortRead},
      {"RecordCount negative", 8, -1, err::kShortRead},
  };
  for (const Case& c : cases) {
    auto bytes = good;
    if (c.offset == 20) {
      bytes[20] = uint8_t(c.value);
    } else {
      StoreLeI32(bytes.data() + c.offset, c.value);
    }
    WriteFileBytes(Path("Kund.DAT"), bytes);
    fb = Open(Path("Kund"));
    EXPECT_EQ(fb, nullptr) << c.what;
    EXPECT_ISAM_ERROR(c.error);
    EXPECT_TRUE(OpenFileBlocks().empty());
    EXPECT_EQ(ReadFileBytes(Path("Kund.DAT")), bytes) << c.what;
  }
  // Only the low byte of KeyCount is read: 256 indexes read as none.
  auto bytes = good;
  StoreLeI32(bytes.data() + 16, 256);
  WriteFileBytes(Path("Kund.DAT"), bytes);
  fb = Open(Path("Kund"));
  ASSERT_NE(fb, nullptr);
  EXPECT_EQ(fb->header.key_count, 0);
  CloseFileBlock(fb);
}

TEST_F(FileBlockTest, OpenChecksEveryKeyHeader) {
  MakeFileBlock(Path("Kund"), 40, 2, Specs({{10, 0}, {3, 0}}));
  auto good = ReadFileBytes(Path("Kund.IX"));
  const size_t second = 62 * 10 + 564;
  struct Case {
    const char* what;
    size_t offset;
    int32_t page_bytes;
    int16_t page_size;
    int error;
  } cases[] = {
      {"PageSize 63", second, 62 * 3 + 564, 63, err::kPageSize},
      {"PageSize -1", second, -4, -1, err::kPageSize},
      {"PageBytes off by one", second, 62 * 3 + 565, 62, err::kKeyLenPageSize},
      {"KeyLen 31", 0, 62 * 31 + 564, 62, err::kKeyLenRange},
      {"KeyLen 0", 0, 564, 62, err::kKeyLenRange},
      {"PageCount beyond the file", 0, -1, 62, err::kShortRead},
  };
  for (const Case& c : cases) {
    auto bytes = good;
    if (c.page_bytes == -1) {
      StoreLeI32(bytes.data() + 8, 1);  // page 1 named, but no row of pages
    } else {
      StoreLeI32(bytes.data() + c.offset + 12, c.page_bytes);
      platform::StoreLeI16(bytes.data() + c.offset + 26, c.page_size);
    }
    WriteFileBytes(Path("Kund.IX"), bytes);
    EXPECT_EQ(Open(Path("Kund")), nullptr) << c.what;
    EXPECT_ISAM_ERROR(c.error);
  }
  // A stored PageSize of 0 reads as 62; a smaller PageSize gives its KeyLen.
  const size_t moved = (7 + 9) * 31 + 6;  // the second slot starts where the first ends
  auto bytes = good;
  std::copy(good.begin() + second, good.begin() + second + kKeyHeaderSize, bytes.begin() + moved);
  std::fill(bytes.begin() + second, bytes.begin() + second + kKeyHeaderSize, 0);
  platform::StoreLeI16(bytes.data() + moved + 26, 0);
  StoreLeI32(bytes.data() + 12, int32_t(moved));
  platform::StoreLeI16(bytes.data() + 26, 31);
  WriteFileBytes(Path("Kund.IX"), bytes);
  FileBlock* fb = Open(Path("Kund"));
  ASSERT_NE(fb, nullptr);
  EXPECT_EQ(fb->keys[0].key_len, 7);
  EXPECT_EQ(fb->keys[0].page_size, 31);
  EXPECT_EQ(fb->keys[1].page_size, 62);
  EXPECT_EQ(fb->keys[1].slot_start, int64_t(moved));
  EXPECT_EQ(fb->keys[1].key_len, 3);
  CloseFileBlock(fb);
}

TEST_F(FileBlockTest, OpenFailuresCloseAndUndoWhatTheyDid) {
  // No data file: the journal made by the call is deleted again.
  FileBlock* fb = Open(Path("Missing"));
  EXPECT_EQ(fb, nullptr);
  EXPECT_ISAM_ERROR(err::kFileNotFound);
  EXPECT_EQ(IsamDosError(), 2);
  EXPECT_FALSE(Exists(Path("Missing.DIA")));

  EXPECT_EQ(Open(Path("nowhere/Kund")), nullptr);
  EXPECT_ISAM_ERROR(err::kPathNotFound);

  // No index file: 10010, and the files are free for the next open.
  MakeFileBlock(Path("Kund"), 40, 1, Specs({{5, 0}}));
  std::filesystem::rename(Path("Kund.IX"), Path("Kund.IX.away"));
  EXPECT_EQ(Open(Path("Kund")), nullptr);
  EXPECT_ISAM_ERROR(err::kOpenIndexOrInUse);
  EXPECT_EQ(IsamDosError(), 2);
  std::filesystem::rename(Path("Kund.IX.away"), Path("Kund.IX"));
  fb = Open(Path("Kund"));
  ASSERT_NE(fb, nullptr);

  // Files are held exclusively: a second open fails with a sharing violation.
  FileBlock* second = Open(Path("Kund"));
  EXPECT_EQ(second, nullptr);
  EXPECT_ISAM_ERROR(err::kSystemCall);
  EXPECT_EQ(IsamDosError(), 32);
  CloseFileBlock(fb);
}

TEST_F(FileBlockTest, EmptyJournalFileFailsTheOpen) {
  MakeFileBlock(Path("Kund"), 40, 0, KeySpecTable{});
  WriteFileBytes(Path("Kund.DIA"), {});
  EXPECT_EQ(Open(Path("Kund")), nullptr);
  EXPECT_ISAM_ERROR(err::kShortRead);
  EXPECT_TRUE(Exists(Path("Kund.DIA")));
}

TEST_F(FileBlockTest, FindsFilesWhoseNamesDifferInCase) {
  MakeFileBlock(Path("KUND01"), 40, 1, Specs({{5, 0}}));
  std::filesystem::rename(Path("KUND01.DAT"), Path("Kund01.Dat"));
  std::filesystem::rename(Path("KUND01.IX"), Path("kund01.ix"));
  FileBlock* fb = Open(Path("Kund01"));
  ASSERT_NE(fb, nullptr);
  int32_t nr = 0;
  AddRec(fb, nr, Record(40, 1).data());
  EXPECT_ISAM_OK();
  CloseFileBlock(fb);
  EXPECT_EQ(ReadFileBytes(Path("Kund01.Dat")).size(), 80u);
  DeleteFileBlock(Path("kund01"));
  EXPECT_ISAM_OK();
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(FileBlockTest, DeleteFileBlockReportsTheDataFile) {
  MakeFileBlock(Path("Kund"), 40, 1, Specs({{5, 0}}));
  FileBlock* fb = Open(Path("Kund"));
  CloseFileBlock(fb);
  std::filesystem::remove(Path("Kund.DAT"));
  DeleteFileBlock(Path("Kund"));
  EXPECT_ISAM_ERROR(err::kFileNotFound);
  EXPECT_FALSE(Exists(Path("Kund.IX")));
  EXPECT_FALSE(Exists(Path("Kund.DIA")));
  DeleteFileBlock(Path("nowhere/Kund"));
  EXPECT_ISAM_ERROR(err::kPathNotFound);

  // The files of an open fileblock are not deleted under it.
  MakeFileBlock(Path("Open"), 40, 0, KeySpecTable{});
  fb = Open(Path("Open"));
  DeleteFileBlock(Path("Open"));
  EXPECT_ISAM_ERROR(err::kSystemCall);
  EXPECT_EQ(IsamDosError(), 32);
  EXPECT_TRUE(Exists(Path("Open.DAT")));
  CloseFileBlock(fb);
}

TEST_F(FileBlockTest, FilesStayBelowTwoGigabytes) {
  // Records of 1 GiB: record 1 would end at 2 GiB, past the largest offset.
  std::vector<uint8_t> header(kDataHeaderSize, 0);
  StoreLeI32(header.data() + 0, -1);
  StoreLeI32(header.data() + 12, 1 << 30);
  WriteFileBytes(Path("Huge.DAT"), header);
  std::filesystem::resize_file(Path("Huge.DAT"), 1u << 30);  // sparse
  FileBlock* fb = Open(Path("Huge"));
  ASSERT_NE(fb, nullptr) << IsamError();
  int32_t nr = 5;
  uint8_t small[kDataHeaderSize] = {};  // never read: the call is refused first
  AddRec(fb, nr, small);
  EXPECT_ISAM_ERROR(err::kSystemCall);
  EXPECT_EQ(IsamDosError(), 112);
  EXPECT_EQ(nr, 0);
  EXPECT_EQ(FileLen(fb), 1);
  CloseFileBlock(fb);
  EXPECT_EQ(std::filesystem::file_size(Path("Huge.DAT")), 1u << 30);
  EXPECT_EQ(ReadFileBytes(Path("Huge.DIA")).size(), 1u);
}

TEST_F(FileBlockTest, ReadOnlyOpenNeverWrites) {
  FileBlock* fb = MakeWithRecords(2);
  CloseFileBlock(fb);
  std::filesystem::remove(Path("Kund.DIA"));
  auto dat = ReadFileBytes(Path("Kund.DAT"));

  OpenOptions ro;
  ro.read_only = true;
  fb = Open(Path("Kund"), ro);
  ASSERT_NE(fb, nullptr);
  EXPECT_FALSE(fb->needs_repair);
  EXPECT_FALSE(Exists(Path("Kund.DIA")));  // not made when reading
  std::vector<uint8_t> buf(40);
  GetRec(fb, 2, buf.data());
  EXPECT_EQ(buf, Record(40, 2));
  int32_t nr = 0;
  AddRec(fb, nr, buf.data());
  EXPECT_ISAM_ERROR(err::kSystemCall);
  EXPECT_EQ(IsamDosError(), 5);
  PutRec(fb, 1, buf.data());
  EXPECT_ISAM_ERROR(err::kSystemCall);
  DeleteRec(fb, 1);
  EXPECT_ISAM_ERROR(err::kSystemCall);
  // A reader does not lock out another reader.
  FileBlock* other = Open(Path("Kund"), ro);
  EXPECT_NE(other, nullptr);
  CloseFileBlock(other);
  CloseFileBlock(fb);
  EXPECT_ISAM_OK();
  EXPECT_EQ(ReadFileBytes(Path("Kund.DAT")), dat);
}

}  // namespace
}  // namespace kv::engine
