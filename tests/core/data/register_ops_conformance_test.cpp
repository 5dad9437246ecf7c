// Conformance tests of the register operations: cases found by reading the
// operations against what they must do, each of which failed before its fix.
// The fixture checks the files and the customers' sums after every test.
#include "core/data/register_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/data_dir_fixture.h"

namespace kv::data::test {
namespace {

class RegisterOpsConformanceTest : public DataDirTest {
 protected:
  // A customer written by an earlier generation of the program: its name,
  // and so its key, in code page 850 ("Öberg" with 0x99).
  int32_t AddOldCodePageCustomer() {
    KundRec old;
    old.set_Company(kOldName);
    int32_t rec = 0;
    AddRec(s().kund_file(), rec, old);
    AddKey(s().kund_file(), 1, rec, old.Company());
    EXPECT_TRUE(engine::IsamSucceeded());
    return rec;
  }
  // The names the customer register lists, walking key 1.
  std::vector<std::string> Listed() {
    std::vector<std::string> names;
    int32_t rc = 0;
    bool exists = false, end = false;
    KundSelect(s(), ClearRtn, "", rc, exists, end);
    for (;;) {
      KundSelect(s(), NextRtn, "", rc, exists, end);
      if (end) break;
      if (exists) names.push_back(s().kund().Company());
    }
    return names;
  }

  static constexpr const char* kOldName =
      "\x99"
      "berg";
};

// Booking an invoice rewrites its customer's sums only: a name stored in the
// old code page stays as stored, so that it still matches the customer's key
// and a later change or delete finds that key.
TEST_F(RegisterOpsConformanceTest, BookingKeepsAnOldCodePageNameAsStored) {
  StartWithCompany();
  int32_t k = AddOldCodePageCustomer();
  int32_t f = AddInvoice(k, 1250);
  EXPECT_EQ(CustomerOnDisk(k).Company(), kOldName);
  EXPECT_EQ(SumsOf(k), (Sums{0, 1250, 0, 1}));

  // A change through the register: the old key goes, the converted name's
  // key comes; the customer is listed once.
  KundDelete(s(), RcRtn, "", k, data::Removal::kKeysOnly);
  EXPECT_TRUE(engine::IsamSucceeded());
  KundAdd(s(), data::RecordEdit::kExisting, k);
  EXPECT_EQ(Listed(), std::vector<std::string>{W("Öberg")});

  // Deleting the invoice and then the customer leaves no key behind.
  FaktDelete(s(), RcRtn, "", f, data::Removal::kKeysAndRecord);
  KundDelete(s(), RcRtn, "", k, data::Removal::kKeysAndRecord);
  EXPECT_TRUE(engine::IsamSucceeded());
  EXPECT_TRUE(Listed().empty());
}

}  // namespace
}  // namespace kv::data::test
