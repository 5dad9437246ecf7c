// Pick lists without a window: loading over a register held in memory (key
// order, records not in use skipped, the filter), the choice read back from a
// scripted window (one, several, all, none, cancel, equal texts), the
// preselected line, reading the chosen records back; and the program's
// customer and invoice pick lists over a real data directory.
#include "core/registers/pick_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/registers/customer_invoice_pick.h"
#include "support/data_dir_fixture.h"

using namespace kv;
using namespace kv::registers;

namespace {

// The window: remembers what it was asked to show and answers with a script.
class ScriptedPickWindow : public PickWindow {
 public:
  ScriptedPickWindow() { SetPickWindow(this); }
  ~ScriptedPickWindow() override { SetPickWindow(nullptr); }

  bool Run(const PickWindowRequest& request, std::vector<bool>& selected) override {
    ++runs;
    shown = request;
    selected = request.preselected;
    return answer(selected);
  }
  void BeginWait() override { waits += "["; }
  void EndWait() override { waits += "]"; }

  // Sets the selection and answers OK (true) or Cancel.
  std::function<bool(std::vector<bool>&)> answer = [](std::vector<bool>&) { return true; };
  int runs = 0;
  PickWindowRequest shown;
  std::string waits;
};

struct Rec {
  std::string line;
  bool in_use = true;
};

// A register of records by key; the key is the record's line unless given.
class FakePick : public TEPick {
 public:
  FakePick(std::multimap<std::string, int32_t> keys, std::map<int32_t, Rec> recs, int32_t param = 0,
           bool multi = true)
      : TEPick(nullptr, "V\xE4lj kund(er)", param, multi, true),
        keys_(std::move(keys)),
        recs_(std::move(recs)) {}

  allStrng FormPickStr() override { return allStrng(buf.line); }
  bool doTheFilter() override { return !filter || filter(buf); }
  void FixtSelect(FixtRtnTypes verb, const IsamKeyStr& key, int32_t& rc, bool& exst,
                  bool& file_end) override {
    exst = false;
    file_end = false;
    switch (verb) {
      case data::ClearRtn:
        pos_ = 0;
        rc = 0;
        return;
      case data::NextRtn: {
        if (pos_ >= keys_.size()) {
          file_end = true;
          return;
        }
        auto it = std::next(keys_.begin(), long(pos_++));
        rc = it->second;
        Read(rc, exst);
        return;
      }
      case data::FindRtn: {
        auto it = keys_.find(key.str());
        if (it == keys_.end()) return;
        rc = it->second;
        Read(rc, exst);
        return;
      }
      case data::RcRtn:
        rc_reads.push_back(rc);
        if (!unreadable.count(rc)) Read(rc, exst);
        return;
      default:
        file_end = true;
    }
  }

  Rec buf;
  int32_t buf_rec = 0;
  std::function<bool(const Rec&)> filter;
  std::set<int32_t> unreadable;
  std::vector<int32_t> rc_reads;

 private:
  void Read(int32_t rc, bool& exst) {
    auto it = recs_.find(rc);
    if (it == recs_.end()) return;
    buf = it->second;
    buf_rec = rc;
    exst = buf.in_use;
  }
  std::multimap<std::string, int32_t> keys_;
  std::map<int32_t, Rec> recs_;
  size_t pos_ = 0;
};

// Four customers in key order Adam (4), Bo (2), Carl (1, deleted), Dan (3),
// and Eva (5).
FakePick Register(int32_t param = 0, bool multi = true) {
  return FakePick({{"Adam", 4}, {"Bo", 2}, {"Carl", 1}, {"Dan", 3}, {"Eva", 5}},
                  {{1, {"Carl", false}}, {2, {"Bo"}}, {3, {"Dan"}}, {4, {"Adam"}}, {5, {"Eva"}}},
                  param, multi);
}

std::vector<int32_t> Recs(const TEPick& p) {
  std::vector<int32_t> out;
  for (const PickItem& item : p.eitems()) out.push_back(item.rec);
  return out;
}

TEST(PickList, LoadsRecordsInUseInKeyOrderAndShowsThemInThatOrder) {
  ScriptedPickWindow window;
  FakePick pick = Register();
  pick.Execute();
  EXPECT_EQ(pick.nitems(), 4);
  EXPECT_EQ(window.runs, 1);
  EXPECT_EQ(window.waits, "[]");
  EXPECT_EQ(window.shown.lines, (std::vector<std::string>{"Adam", "Bo", "Dan", "Eva"}));
  EXPECT_EQ(window.shown.caption, "V\xE4lj kund(er)");
  EXPECT_TRUE(window.shown.multi);
  EXPECT_TRUE(window.shown.sort);
  EXPECT_EQ(window.shown.preselected, std::vector<bool>(4, false));
}

TEST(PickList, FilterDecidesWhichRecordsBecomeItems) {
  ScriptedPickWindow window;
  FakePick pick = Register();
  pick.filter = [](const Rec& r) { return r.line != "Bo"; };
  pick.Execute();
  EXPECT_EQ(window.shown.lines, (std::vector<std::string>{"Adam", "Dan", "Eva"}));
  EXPECT_EQ(pick.nitems(), 3);
}

struct ChoiceCase {
  const char* name;
  bool ok;
  std::vector<bool> selection;  // over Adam, Bo, Dan, Eva
  std::vector<int32_t> chosen;  // items left, in key order
  bool ok_exec;
  bool alla;
};

class PickChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(PickChoice, LeavesTheChosenRecordsInKeyOrder) {
  const ChoiceCase& c = GetParam();
  ScriptedPickWindow window;
  window.answer = [&c](std::vector<bool>& sel) {
    sel = c.selection;
    return c.ok;
  };
  FakePick pick = Register();
  pick.Execute();
  EXPECT_EQ(pick.OkExecute(), c.ok);
  EXPECT_EQ(Recs(pick), c.chosen);
  EXPECT_EQ(pick.Antal(), int(c.chosen.size()));
  EXPECT_EQ(pick.OkExec(), c.ok_exec);
  EXPECT_EQ(pick.Alla(), c.alla);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PickChoice,
    ::testing::Values(
        ChoiceCase{"one", true, {false, false, true, false}, {3}, true, false},
        ChoiceCase{"several", true, {true, false, true, true}, {4, 3, 5}, true, false},
        ChoiceCase{"all", true, {true, true, true, true}, {4, 2, 3, 5}, true, true},
        ChoiceCase{"none", true, {false, false, false, false}, {}, false, false},
        // Cancel keeps the items as loaded, but the caller works on none.
        ChoiceCase{"cancel", false, {true, false, false, false}, {4, 2, 3, 5}, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PickList, EmptyRegisterShowsNoWindowAndChoosesNothing) {
  ScriptedPickWindow window;
  FakePick pick({{"Carl", 1}}, {{1, {"Carl", false}}});
  pick.Execute();
  EXPECT_EQ(window.runs, 0);
  EXPECT_FALSE(pick.OkExecute());
  EXPECT_FALSE(pick.OkExec());
  EXPECT_EQ(pick.Antal(), 0);
}

TEST(PickList, ParamPreselectsItsLineAndNegativeRecordsAreMarkedToo) {
  {
    ScriptedPickWindow window;
    FakePick pick = Register(/*param=*/3);
    pick.Execute();
    EXPECT_EQ(window.shown.preselected, (std::vector<bool>{false, false, true, false}));
    // Accepting the window as shown chooses that line.
    EXPECT_EQ(Recs(pick), std::vector<int32_t>{3});
  }
  {
    ScriptedPickWindow window;
    FakePick pick({{"a", -7}, {"b", 8}}, {{-7, {"a"}}, {8, {"b"}}});
    pick.Execute();
    EXPECT_EQ(window.shown.preselected, (std::vector<bool>{true, false}));
    EXPECT_EQ(Recs(pick), std::vector<int32_t>{7});
  }
}

// Two customers with the same line: the choice is read back by position, so
// choosing one of them keeps exactly that one.
TEST(PickList, EqualTextsAreKeptOrDroppedEachOnItsOwnSelection) {
  ScriptedPickWindow window;
  window.answer = [](std::vector<bool>& sel) {
    sel = {false, true, false};
    return true;
  };
  FakePick pick({{"A1", 1}, {"A2", 2}, {"B", 3}}, {{1, {"Same"}}, {2, {"Same"}}, {3, {"Other"}}});
  pick.Execute();
  EXPECT_EQ(Recs(pick), std::vector<int32_t>{2});
}

TEST(PickList, GetPickDataReadsTheChosenRecordIntoTheBuffer) {
  ScriptedPickWindow window;
  window.answer = [](std::vector<bool>& sel) {
    sel = {true, false, true, true};
    return true;
  };
  FakePick pick = Register();
  pick.Execute();
  pick.unreadable = {3};  // Dan went away after the choice
  EXPECT_EQ(pick.GetPickData(0), 4);
  EXPECT_EQ(pick.buf.line, "Adam");
  EXPECT_EQ(pick.GetPickData(1), -1);
  EXPECT_EQ(pick.GetPickData(2), 5);
  EXPECT_EQ(pick.buf.line, "Eva");
  EXPECT_EQ(pick.rc_reads, (std::vector<int32_t>{4, 3, 5}));
  for (int ix : {-1, 3, 100}) EXPECT_EQ(pick.GetPickData(ix), -1) << ix;
  EXPECT_EQ(pick.rc_reads.size(), 3u);
}

TEST(PickList, CheckPickItemAndCheckPickStrFindTheItemOfARecord) {
  ScriptedPickWindow window;
  window.answer = [](std::vector<bool>& sel) {
    sel = {false, true, true, false};
    return true;
  };
  FakePick pick = Register();
  pick.Execute();
  EXPECT_EQ(pick.CheckPickItem(2), 0);
  EXPECT_EQ(pick.CheckPickItem(3), 1);
  EXPECT_EQ(pick.CheckPickItem(4), -1);  // not chosen
  EXPECT_EQ(pick.CheckPickStr("Dan"), 1);
  EXPECT_EQ(pick.CheckPickStr("Adam"), -1);  // found, not chosen
  EXPECT_EQ(pick.CheckPickStr("Carl"), -1);  // deleted
  EXPECT_EQ(pick.CheckPickStr("Nemo"), -1);
}

TEST(PickList, StatusTextCountsSelectedAndAllLines) {
  EXPECT_EQ(PickStatusText(12, 12), " 12 [ 12]");
  EXPECT_EQ(PickStatusText(0, 12), " [ 12]");
  EXPECT_EQ(PickStatusText(3, 250), "  3 [250]");
  EXPECT_EQ(PickStatusText(1000, 1000), "1000 [1000]");
}

TEST(PickLines, CustomerAndInvoiceLinesAreCutStepByStep) {
  data::KundRec k;
  k.set_KundNr("12345678");
  k.set_Company(std::string(30, 'N'));
  EXPECT_EQ(KundPickLine(k).str(), "12345678 " + std::string(30, 'N'));
  EXPECT_EQ(KundPickLine(k).size(), 39u);
  k.set_KundNr("7");
  k.set_Company("Bo AB");
  EXPECT_EQ(KundPickLine(k).str(), "7 Bo AB");

  data::FakturaRec f;
  f.set_fnr(std::string(16, '9'));
  f.set_tDatum("2024-04-16");
  EXPECT_EQ(FakturaPickLine(f, k).str(), std::string(16, '9') + " 2024-04-16 Bo AB");
  k.set_Company(std::string(30, 'N'));
  EXPECT_EQ(FakturaPickLine(f, k).size(), 58u);
  f.set_fnr("F12");
  EXPECT_EQ(FakturaPickLine(f, k).str(), "F12 2024-04-16 " + std::string(30, 'N'));
}

// The program's pick lists over a company's files.
class AppPickTest : public data::test::DataDirTest {
 protected:
  ScriptedPickWindow window_;
};

TEST_F(AppPickTest, CustomerPickListsCustomersInNameOrderWithoutDeletedOnes) {
  StartWithCompany();
  int32_t cesar = AddCustomer("Cesar AB");
  int32_t anna = AddCustomer("Anna HB");
  int32_t bertil = AddCustomer("Bertil KB");
  data::KundDelete(s(), data::RcRtn, "", bertil, data::Removal::kKeysAndRecord);
  ASSERT_TRUE(engine::IsamSucceeded());
  window_.answer = [](std::vector<bool>& sel) {
    sel = {true, true};
    return true;
  };
  TKundPick pick(s(), nullptr, "V\xE4lj kund(er)", 0, true);
  ASSERT_EQ(window_.shown.lines.size(), 2u);
  EXPECT_EQ(window_.shown.lines[0], CustomerOnDisk(anna).KundNr() + " Anna HB");
  EXPECT_EQ(window_.shown.lines[1], CustomerOnDisk(cesar).KundNr() + " Cesar AB");
  ASSERT_TRUE(pick.OkExec());
  EXPECT_TRUE(pick.Alla());
  EXPECT_EQ(pick.GetPickData(0), anna);
  EXPECT_EQ(s().kund().Company(), "Anna HB");
  EXPECT_EQ(pick.GetPickData(1), cesar);
  EXPECT_EQ(s().kund().Company(), "Cesar AB");
  EXPECT_EQ(pick.CheckPickStr("Cesar AB"), 1);
}

TEST_F(AppPickTest, InvoicePickShowsEachInvoiceWithItsCustomer) {
  StartWithCompany();
  int32_t anna = AddCustomer("Anna HB");
  int32_t first = AddInvoice(anna, 100);
  int32_t second = AddInvoice(0, 50);
  window_.answer = [](std::vector<bool>& sel) {
    sel = {false, true};
    return true;
  };
  TFakturaPick pick(s(), nullptr, "V\xE4lj faktura", first, false);
  ASSERT_EQ(window_.shown.lines.size(), 2u);
  EXPECT_EQ(window_.shown.preselected, (std::vector<bool>{true, false}));
  EXPECT_FALSE(window_.shown.multi);
  const std::string date = InvoiceOnDisk(first).tDatum();
  EXPECT_EQ(window_.shown.lines[0], InvoiceOnDisk(first).fnr() + " " + date + " Anna HB");
  EXPECT_EQ(window_.shown.lines[1], InvoiceOnDisk(second).fnr() + " " + date + " ");
  ASSERT_TRUE(pick.OkExec());
  EXPECT_EQ(pick.GetPickData(0), second);
  EXPECT_EQ(s().faktura().fnr(), InvoiceOnDisk(second).fnr());
}

}  // namespace
