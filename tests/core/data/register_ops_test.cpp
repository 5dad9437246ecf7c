// Tests of the register operations: selection, numbering, limits, keys, the
// booking of invoices into their customers' sums, and what deleting a
// customer does to its invoices. After every test the fixture checks the
// files and that every customer's sums are those of its invoices.
#include "core/data/register_ops.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/data_dir_fixture.h"

namespace kv::data::test {
namespace {

class RegisterOpsTest : public DataDirTest {};

TEST_F(RegisterOpsTest, InvoiceNumberComesFromMaskAndCounter) {
  StartWithCompany();
  struct Case {
    const char* mask;
    int16_t counter;
    const char* want;
  } cases[] = {
      {"FKT93-XXXX", 41, "FKT93-0042"},
      {"F-XX", 123, "F-12"},  // 124 keeps its leading two digits
      {"ABC", 41, "0042"},    // no X: the number alone, four digits
      {"fkt-xxx", 41, "fkt-042"},
      {"XX-99", 7, "08-99"},  // a run at the start
  };
  for (const Case& c : cases) {
    s().info().set_fmask(c.mask);
    s().info().set_fnr(c.counter);
    NewFakturaRec(s());
    EXPECT_EQ(s().faktura().fnr(), c.want) << c.mask;
  }
  s().info().set_betvillkor(30);
  s().info().set_frakt(80);
  s().faktura().set_totals(99);
  NewFakturaRec(s());
  EXPECT_EQ(s().faktura().tDatum(), "2024-04-16");
  EXPECT_EQ(s().faktura().fDatum(), "2024-05-16");
  EXPECT_EQ(s().faktura().frakt(), 80.0);
  EXPECT_EQ(s().faktura().totals(), 0.0);
  EXPECT_EQ(s().state().curFaktura, 0);
}

TEST_F(RegisterOpsTest, OnlyAddingAdvancesTheInvoiceCounter) {
  StartWithCompany();
  s().info().set_fnr(41);
  int32_t k = AddCustomer("Berg AB");
  int32_t f = AddInvoice(k, 100);
  EXPECT_EQ(InvoiceOnDisk(f).fnr(), "FKT93-0042");
  EXPECT_EQ(s().info().fnr(), 42);
  FaktDelete(s(), RcRtn, "", f, data::Removal::kKeysOnly);
  s().faktura().set_totals(200);
  FaktAdd(s(), data::RecordEdit::kExisting, f);
  FaktDelete(s(), RcRtn, "", f, data::Removal::kKeysAndRecord);
  EXPECT_EQ(s().info().fnr(), 42);
}

TEST_F(RegisterOpsTest, NewCustomerNumberIsTheFileLength) {
  StartWithCompany();
  PrepareNewKund(s());
  EXPECT_EQ(s().kund().KundNr(), "00000001");
  for (int i = 0; i < 9; ++i) AddCustomer("K" + std::to_string(i));
  int32_t rc = 5;
  KundDelete(s(), RcRtn, "", rc, data::Removal::kKeysAndRecord);
  s().kund().set_Company("dirty");
  PrepareNewKund(s());
  EXPECT_EQ(s().kund().KundNr(), "00000010");  // FileLen, freed slots or not
  EXPECT_EQ(s().kund().Company(), "");
  EXPECT_EQ(s().state().curKund, 0);
}

// The customer file holds at most 1399 customers, an invoice file at most
// 1999 invoices: preparing a new one says when the file is full, and an add
// beyond the limit is refused with the message, leaving no record and no key
// behind and the invoice counter where it was.
TEST_F(RegisterOpsTest, FilesHoldAtMostTheirLimit) {
  struct Register {
    const char* name;
    int32_t limit;
    std::function<int32_t(DataSession&, int)> add_one;  // the i-th record, from 1
    std::function<bool(DataSession&)> prepare;
    std::function<void(DataSession&, int32_t&)> add;
    std::function<int32_t(DataSession&)> count;
    const char* message;
  };
  const Register registers[] = {
      {"customers", 1399,
       [this](DataSession&, int i) { return AddCustomer("K" + std::to_string(i)); },
       [](DataSession& s) { return PrepareNewKund(s); },
       [](DataSession& s, int32_t& rec) {
         s.kund().set_Company("K1400");
         KundAdd(s, data::RecordEdit::kNew, rec);
       },
       [](DataSession& s) { return s.CustomerCount(); },
       "Maxantalet [1400] uppnått. Kan ej addera!"},
      {"invoices", 1999, [this](DataSession&, int) { return AddInvoice(0, 1); },
       [](DataSession& s) { return PrepareNewFaktura(s); },
       [](DataSession& s, int32_t& rec) { FaktAdd(s, data::RecordEdit::kNew, rec); },
       [](DataSession& s) { return s.InvoiceCount(); },
       "Maxantalet [2000] uppnått. Kan ej addera!"},
  };
  for (const Register& r : registers) {
    SCOPED_TRACE(r.name);
    StartWithCompany();
    for (int i = 1; i < r.limit; ++i) r.add_one(s(), i);
    EXPECT_FALSE(r.prepare(s()));
    EXPECT_EQ(r.add_one(s(), r.limit), r.limit);
    EXPECT_TRUE(r.prepare(s()));
    const int16_t counter = s().info().fnr();
    int32_t rec = 77;
    r.add(s(), rec);
    EXPECT_FALSE(engine::IsamSucceeded());
    EXPECT_EQ(rec, 0);
    EXPECT_EQ(common::MyMsg().str(), W(r.message));
    EXPECT_EQ(r.count(s()), r.limit);
    EXPECT_EQ(s().info().fnr(), counter);
    // The refused customer left no key.
    int32_t found = 0;
    bool exists = true, end = false;
    KundSelect(s(), FindRtn, "K1400", found, exists, end);
    EXPECT_FALSE(exists);
    // The next register starts in an empty directory.
    Stop();
    CheckDirectory();
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    NewSession();
  }
}

TEST_F(RegisterOpsTest, SelectWalksKeysFindsAndSearches) {
  StartWithCompany();
  int32_t c = AddCustomer("Cesar");
  int32_t a = AddCustomer("Adam");
  AddCustomer("Bertil");
  int32_t rc = 0;
  bool exists = false, end = false;
  KundSelect(s(), ClearRtn, "", rc, exists, end);
  EXPECT_EQ(s().state().curKund, 0);
  std::vector<std::string> walked;
  for (;;) {
    KundSelect(s(), NextRtn, "", rc, exists, end);
    if (end) break;
    walked.push_back(s().kund().Company());
  }
  EXPECT_EQ(walked, (std::vector<std::string>{"Adam", "Bertil", "Cesar"}));

  KundSelect(s(), FindRtn, "Adam", rc, exists, end);
  EXPECT_TRUE(exists);
  EXPECT_EQ(rc, a);
  EXPECT_EQ(s().state().curKund, a);
  KundSelect(s(), SearchRtn, "Bz", rc, exists, end);
  EXPECT_TRUE(exists);
  EXPECT_EQ(rc, c);
  // A record number beyond the file, or 0, is no record.
  for (int32_t bad : {0, 4, 1000, -3}) {
    rc = bad;
    KundSelect(s(), RcRtn, "", rc, exists, end);
    EXPECT_FALSE(exists) << bad;
    EXPECT_TRUE(end) << bad;
  }
  // A deleted customer is absent.
  KundDelete(s(), RcRtn, "", a, data::Removal::kKeysAndRecord);
  rc = a;
  KundSelect(s(), RcRtn, "", rc, exists, end);
  EXPECT_FALSE(exists);
}

TEST_F(RegisterOpsTest, ChangeThroughRegisterRemovesAndRestoresTheKey) {
  StartWithCompany();
  int32_t k = AddCustomer("Berg AB");
  int32_t rc = 0;
  bool exists = false, end = false;
  KundDelete(s(), RcRtn, "", k, data::Removal::kKeysOnly);
  EXPECT_EQ(s().kund().Company(), "Berg AB");  // reloaded
  KundSelect(s(), FindRtn, "Berg AB", rc, exists, end);
  EXPECT_FALSE(exists);
  s().kund().set_Company("Berg & Son AB");
  KundAdd(s(), data::RecordEdit::kExisting, k);
  KundSelect(s(), FindRtn, "Berg & Son AB", rc, exists, end);
  EXPECT_TRUE(exists);
  EXPECT_EQ(rc, k);
  EXPECT_EQ(s().CustomerCount(), 1);
}

TEST_F(RegisterOpsTest, DeleteNamesTheRecordAndRefusesWhatIsNotThere) {
  StartWithCompany();
  int32_t k = AddCustomer("Berg AB");
  KundDelete(s(), FindRtn, "Berg AB", 0, data::Removal::kKeysAndRecord);
  EXPECT_TRUE(engine::IsamSucceeded());
  EXPECT_EQ(common::MyMsg().str(), "Kunden \"Berg AB\", raderad...");
  // Again: the slot is free now; deleting it twice would break the free chain.
  for (int32_t bad : {k, 0, 2}) {
    KundDelete(s(), RcRtn, "", bad, data::Removal::kKeysAndRecord);
    EXPECT_FALSE(engine::IsamSucceeded()) << bad;
  }
  KundDelete(s(), FindRtn, "Berg AB", 0, data::Removal::kKeysAndRecord);
  EXPECT_FALSE(engine::IsamSucceeded());
  // Nor is a freed slot written over.
  s().kund().Clear();
  KundPut(s(), k);
  EXPECT_FALSE(engine::IsamSucceeded());
  int32_t f = AddInvoice(0, 10);
  FaktDelete(s(), RcRtn, "", f, data::Removal::kKeysAndRecord);
  EXPECT_EQ(common::MyMsg().str(), "Fakturan \"FKT93-0001\", raderad...");
  FaktPut(s(), f);
  EXPECT_FALSE(engine::IsamSucceeded());
  FaktDelete(s(), RcRtn, "", f, data::Removal::kKeysAndRecord);
  EXPECT_FALSE(engine::IsamSucceeded());
}

TEST_F(RegisterOpsTest, OldCodePageNameIsDeletedByItsStoredKey) {
  StartWithCompany();
  // A customer written by an earlier generation: name and key in code page
  // 850 ("Öberg" with 0x99).
  KundRec old;
  old.set_Company(
      "\x99"
      "berg");
  int32_t rec = 0;
  AddRec(s().kund_file(), rec, old);
  AddKey(s().kund_file(), 1, rec, old.Company());
  int32_t rc = rec;
  bool exists = false, end = false;
  KundSelect(s(), RcRtn, "", rc, exists, end);
  EXPECT_EQ(s().kund().Company(), W("Öberg"));
  KundDelete(s(), RcRtn, "", rec, data::Removal::kKeysAndRecord);
  EXPECT_TRUE(engine::IsamSucceeded());
  EXPECT_EQ(common::MyMsg().str(), W("Kunden \"Öberg\", raderad..."));
  KundSelect(s(), FindRtn,
             "\x99"
             "berg",
             rc, exists, end);
  EXPECT_FALSE(exists);  // the key went with the record
}

TEST_F(RegisterOpsTest, BookingFollowsAddPaidStateAndDelete) {
  StartWithCompany();
  int32_t k = AddCustomer("Berg AB");
  int32_t f = AddInvoice(k, 1250);
  EXPECT_EQ(SumsOf(k), (Sums{0, 1250, 0, 1}));
  // The paid box of the invoice dialog, on an invoice read for a change.
  int32_t rc = f;
  bool exists = false, end = false;
  FaktSelect(s(), RcRtn, "", rc, exists, end);
  EXPECT_EQ(s().kund().Company(), "Berg AB");  // its customer came along
  FaktDelete(s(), RcRtn, "", f, data::Removal::kKeysOnly);
  SetInvoicePaid(s(), true);
  EXPECT_EQ(SumsOf(k), (Sums{1250, 0, 1, 0}));  // booked at once
  FaktAdd(s(), data::RecordEdit::kExisting, f);
  EXPECT_EQ(SumsOf(k), (Sums{1250, 0, 1, 0}));
  FaktDelete(s(), RcRtn, "", f, data::Removal::kKeysAndRecord);
  EXPECT_EQ(SumsOf(k), (Sums{0, 0, 0, 0}));
}

TEST_F(RegisterOpsTest, ChangedAmountCustomerAndPaidStateAreRebooked) {
  StartWithCompany();
  int32_t a = AddCustomer("Adam");
  int32_t b = AddCustomer("Bertil");
  int32_t f = AddInvoice(a, 1250);
  AddInvoice(a, 100);
  // The register's change: read, remove the key, edit, store with the key.
  int32_t rc = f;
  bool exists = false, end = false;
  FaktSelect(s(), RcRtn, "", rc, exists, end);
  FaktDelete(s(), RcRtn, "", f, data::Removal::kKeysOnly);
  s().faktura().set_totals(1000);
  EXPECT_EQ(SumsOf(a), (Sums{0, 1350, 0, 2}));
  FaktAdd(s(), data::RecordEdit::kExisting, f);
  EXPECT_EQ(SumsOf(a), (Sums{0, 1100, 0, 2}));
  // Another customer and paid, through the put of the register protocol.
  s().faktura().set_kundrec(b);
  s().faktura().set_betald(true);
  FaktPut(s(), f);
  EXPECT_EQ(SumsOf(a), (Sums{0, 100, 0, 1}));
  EXPECT_EQ(SumsOf(b), (Sums{1000, 0, 1, 0}));
}

TEST_F(RegisterOpsTest, CancelledDialogTakesThePaidStateBack) {
  StartWithCompany();
  int32_t k = AddCustomer("Berg AB");
  int32_t f = AddInvoice(k, 1250);
  // The dialog takes the booking back itself, or leaves it to the register,
  // which stores a cancelled change too.
  for (bool dialog_undoes : {true, false}) {
    int32_t rc = f;
    bool exists = false, end = false;
    FaktSelect(s(), RcRtn, "", rc, exists, end);
    FaktDelete(s(), RcRtn, "", f, data::Removal::kKeysOnly);
    FakturaRec copy = s().faktura();  // the dialog's copy
    SetInvoicePaid(s(), true);
    s().faktura().set_totals(5);  // an edit that the cancel drops
    EXPECT_EQ(SumsOf(k), (Sums{1250, 0, 1, 0}));
    s().faktura() = copy;  // Cancel
    if (dialog_undoes) {
      UndoInvoicePaid(s());
      EXPECT_EQ(SumsOf(k), (Sums{0, 1250, 0, 1}));
      EXPECT_FALSE(InvoiceOnDisk(f).betald());
    }
    FaktAdd(s(), data::RecordEdit::kExisting, f);
    EXPECT_EQ(SumsOf(k), (Sums{0, 1250, 0, 1})) << dialog_undoes;
    EXPECT_FALSE(InvoiceOnDisk(f).betald());
  }
}

TEST_F(RegisterOpsTest, PaidBoxOfNewInvoiceBooksOnlyAtAdd) {
  StartWithCompany();
  int32_t k = AddCustomer("Berg AB");
  PrepareNewFaktura(s());
  SetInvoicePaid(s(), true);
  s().faktura().set_kundrec(k);
  s().faktura().set_totals(300);
  EXPECT_EQ(SumsOf(k), (Sums{0, 0, 0, 0}));
  int32_t f = 0;
  FaktAdd(s(), data::RecordEdit::kNew, f);
  EXPECT_EQ(SumsOf(k), (Sums{300, 0, 1, 0}));
}

// A customer whom an invoice of any year names is not deleted: its record,
// key and invoices stay. Without invoices it goes.
TEST_F(RegisterOpsTest, CustomerWithInvoicesInAnyYearIsNotDeleted) {
  StartWithCompany();
  int32_t a = AddCustomer("Adam");
  int32_t b = AddCustomer("Bertil");
  int32_t fb1 = AddInvoice(b, 200);
  SelectYear(2);
  int32_t fa2 = AddInvoice(a, 300, true);
  SelectYear(1);

  for (int32_t k : {a, b}) {
    KundDelete(s(), RcRtn, "", k, data::Removal::kKeysAndRecord);
    EXPECT_EQ(engine::IsamError(), kCustomerHasInvoices) << k;
    EXPECT_EQ(CustomerOnDisk(k).DataStatus(), 0) << k;
    EXPECT_EQ(FindKeyRecord(s().kund_file(), CustomerOnDisk(k).Company()), k);
  }
  EXPECT_EQ(InvoiceOnDisk(fb1).kundrec(), b);

  SelectYear(2);
  FaktDelete(s(), RcRtn, "", fa2, data::Removal::kKeysAndRecord);
  SelectYear(1);
  KundDelete(s(), RcRtn, "", a, data::Removal::kKeysAndRecord);
  EXPECT_TRUE(engine::IsamSucceeded());
  EXPECT_EQ(s().CustomerCount(), 1);
}

TEST_F(RegisterOpsTest, DeleteKundFakturorDeletesOnlyThatCustomersInvoices) {
  StartWithCompany();
  int32_t a = AddCustomer("Adam");
  int32_t b = AddCustomer("Bertil");
  for (int i = 0; i < 70; ++i) AddInvoice(i % 3 == 0 ? a : b, 10, i % 2 == 0);
  DeleteKundFakturor(s(), a);
  EXPECT_EQ(s().InvoiceCount(), 46);
  EXPECT_EQ(SumsOf(a), (Sums{0, 0, 0, 0}));
  EXPECT_EQ(SumsOf(b).paid + SumsOf(b).unpaid, 46);
  DeleteKundFakturor(s(), 0);
  EXPECT_EQ(s().InvoiceCount(), 46);
}

}  // namespace
}  // namespace kv::data::test
