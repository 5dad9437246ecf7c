// Tests of the CSV of kvx: quoting where it is needed, and a strict reader
// that refuses a damaged line and goes on with the next one.
#include "kvx/csv.h"

#include <gtest/gtest.h>

namespace kv::kvx {
namespace {

std::vector<CsvRecord> ReadAll(std::string_view text) {
  CsvReader reader(text);
  std::vector<CsvRecord> records;
  CsvRecord r;
  while (reader.Next(&r)) records.push_back(r);
  return records;
}

TEST(CsvTest, FieldsAreQuotedOnlyWhereNeededAndReadBack) {
  std::vector<std::string> fields = {"plain",      "",         "a,b",      "say \"hi\"",
                                     "two\nlines", "cr\r\nlf", " blanks ", "Ödeshög"};
  std::string line = CsvLine(fields);
  EXPECT_EQ(line,
            "plain,,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\"cr\r\nlf\", blanks ,"
            "Ödeshög\n");
  std::vector<CsvRecord> back = ReadAll(line + CsvLine({"next"}));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].fields, fields);
  EXPECT_EQ(back[0].error, "");
  EXPECT_EQ(back[1].line, 4);  // the quoted line ends moved the count on
  EXPECT_EQ(back[1].fields, std::vector<std::string>{"next"});
}

TEST(CsvTest, ReaderTakesLineEndsBomAndEmptyLines) {
  std::vector<CsvRecord> r = ReadAll(
      "\xEF\xBB\xBF"
      "a,b\r\n\r\n\nc,\n,d");
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].fields, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(r[1].line, 4);
  EXPECT_EQ(r[1].fields, (std::vector<std::string>{"c", ""}));
  EXPECT_EQ(r[2].line, 5);
  EXPECT_EQ(r[2].fields, (std::vector<std::string>{"", "d"}));
}

TEST(CsvTest, DamagedRecordsAreRefusedAndReadingGoesOn) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"a,\"b\"x,c\nok\n", "tecken efter ett avslutande citattecken"},
      {"a,b\"c\nok\n", "citattecken inne i ett fält utan citattecken"},
  };
  for (const Case& c : cases) {
    std::vector<CsvRecord> r = ReadAll(c.text);
    ASSERT_EQ(r.size(), 2u) << c.text;
    EXPECT_EQ(r[0].error, c.error) << c.text;
    EXPECT_EQ(r[1].error, "") << c.text;
    EXPECT_EQ(r[1].line, 2) << c.text;
    EXPECT_EQ(r[1].fields, std::vector<std::string>{"ok"}) << c.text;
  }
  // A quote never closed takes the rest of the text with it.
  std::vector<CsvRecord> r = ReadAll("ok\n\"open,\nmore\n");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].line, 2);
  EXPECT_EQ(r[1].error, "ett citattecken avslutas aldrig");
}

}  // namespace
}  // namespace kv::kvx
