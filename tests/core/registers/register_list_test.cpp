// The register list over a register held in memory: loading through the
// verbs, the order of the lines, adding and changing around the edit dialog
// with the storage calls in their order, deleting the selected records,
// printing them, and the status texts.
#include "core/registers/register_list.h"

#include <gtest/gtest.h>

#include "core/registers/register_print.h"
#include "support/fake_register.h"
#include "support/recording_canvas.h"
#include "support/scripted_user_interaction.h"

namespace kv::registers {
namespace {

using test::FakeRec;
using test::FakeStore;
using Register = test::FakeRegister<TERegList>;
using Strings = std::vector<std::string>;

class RegisterListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    common::MyMsg() = MyMsgStrng();
    common::LastMsg() = MyMsgStrng();
    engine::IsamClearStatus();
  }

  Strings Texts() const {
    Strings out;
    for (const RegLine& l : reg.Lines()) out.push_back(l.text.str());
    return out;
  }
  Strings SelectedTexts() const {
    Strings out;
    for (const RegLine& l : reg.Lines())
      if (l.selected) out.push_back(l.text.str());
    return out;
  }
  int IndexOf(const std::string& text) const {
    for (int i = 0; i < reg.LineCount(); ++i)
      if (reg.Line(i).text.str() == text) return i;
    return -1;
  }
  void Select(const Strings& texts) {
    for (const std::string& t : texts) reg.SetSelected(IndexOf(t), true);
  }
  // Loads lines A, B, C, ... with keys in the reverse order of the lines.
  void LoadLetters(int n) {
    for (int i = 0; i < n; ++i) {
      std::string letter(1, char('A' + i));
      s.Put(std::string(1, char('z' - i)), letter);
    }
    reg.LoadList();
    s.calls.clear();
  }

  test::ScriptedUserInteraction ui;
  FakeStore s;
  Register reg{s};
};

TEST(LineOrderTest, CaseFoldedSwedishLettersLastThenBytes) {
  const std::pair<const char*, const char*> less[] = {
      {"anna", "Bo"},                  // case does not count
      {"Zeta", "\xC5ke"},              // Å after Z
      {"\xC5ke", "\xE4rla"},           // Å before ä
      {"\xC4rla", "\xD6sten"},         // Ä before Ö
      {"ab", "abc"},                   // a prefix first
      {"ABC", "abc"},                  // equal but for case: by bytes
      {"00000002 ..", "00000010 .."},  // customer numbers as text
      {"Bo ", "Bo."},                  // punctuation by value
  };
  for (const auto& [a, b] : less) {
    EXPECT_TRUE(LineLess(a, b)) << a << " < " << b;
    EXPECT_FALSE(LineLess(b, a)) << b << " < " << a;
  }
  EXPECT_FALSE(LineLess("same", "same"));
}

TEST_F(RegisterListTest, LoadListsActiveRecordsAlphabeticallyNotInKeyOrder) {
  int32_t carl = s.Put("1", "Carl");
  int32_t osten = s.Put("2", "\xD6sten");
  s.Put("3", "Bertil", /*in_use=*/false);
  int32_t anna = s.Put("4", "anna");
  int32_t ake = s.Put("5", "\xC5ke");
  int32_t same_b = s.Put("7", "Same");
  int32_t same_a = s.Put("6", "Same");
  common::MyMsg() = MyMsgStrng("inl\xE4st");

  reg.LoadList();

  EXPECT_EQ(Texts(), (Strings{"anna", "Carl", "Same", "Same", "\xC5ke", "\xD6sten"}));
  std::vector<int32_t> recs;
  for (const RegLine& l : reg.Lines()) recs.push_back(l.therec.rec);
  // Equal lines keep the order of their keys.
  EXPECT_EQ(recs, (std::vector<int32_t>{anna, carl, same_a, same_b, ake, osten}));
  EXPECT_EQ(reg.SelectedCount(), 0);
  EXPECT_EQ(reg.CurrentIndex(), -1);
  EXPECT_EQ(reg.StatusText(), "inl\xE4st");
  EXPECT_EQ(s.calls, (Strings{"Clear"}));

  // Loading again starts afresh.
  reg.LoadList();
  EXPECT_EQ(reg.LineCount(), 6);
}

TEST_F(RegisterListTest, EmptyRegisterChangeDeleteAndPrintDoNothing) {
  reg.LoadList();
  EXPECT_EQ(reg.LineCount(), 0);
  reg.EditEntry(data::RecordEdit::kExisting);
  EXPECT_EQ(reg.EraseEntry(), 2);
  reg.PrintSelected();
  EXPECT_EQ(s.calls, (Strings{"Clear"}));
}

TEST_F(RegisterListTest, FullRegisterBeepsAndSaysSoWithoutDialog) {
  for (bool default_check : {false, true}) {
    SCOPED_TRACE(default_check ? "framework default" : "register says full");
    s.full = true;
    s.default_check = default_check;
    s.calls.clear();
    ui.beeps.clear();
    reg.EditEntry(data::RecordEdit::kNew);
    EXPECT_EQ(ui.beeps, (std::vector<std::pair<int, int>>{{440, 100}}));
    EXPECT_EQ(reg.StatusText(), kRegisterFullText);
    EXPECT_EQ(s.calls, default_check ? Strings{} : Strings{"check"});
    EXPECT_TRUE(s.records.empty());
  }
}

TEST_F(RegisterListTest, AddStoresOnOkAndSelectsOnlyTheNewLine) {
  LoadLetters(3);
  Select({"A", "C"});
  s.dialog = [](FakeRec& r) {
    r = FakeRec{"k", "B2"};
    return common::IDOK;
  };
  reg.EditEntry(data::RecordEdit::kNew);

  int32_t rec = 4;
  EXPECT_EQ(s.calls, (Strings{"check", "dialog -1 0", "Add new 4"}));
  EXPECT_EQ(s.records.at(rec).line, "B2");
  EXPECT_TRUE(s.HasKey(rec));
  EXPECT_EQ(Texts(), (Strings{"A", "B", "B2", "C"}));
  EXPECT_EQ(SelectedTexts(), (Strings{"B2"}));
  EXPECT_EQ(reg.CurrentIndex(), 2);
  EXPECT_EQ(reg.Line(2).therec.rec, rec);
}

TEST_F(RegisterListTest, CancelledAddStoresNothing) {
  LoadLetters(2);
  Select({"B"});
  s.dialog = [](FakeRec& r) {
    r = FakeRec{"k", "new"};
    return common::IDCANCEL;
  };
  reg.EditEntry(data::RecordEdit::kNew);
  EXPECT_EQ(s.calls, (Strings{"check", "dialog -1 0"}));
  EXPECT_EQ(s.records.size(), 2u);
  EXPECT_EQ(Texts(), (Strings{"A", "B"}));
  EXPECT_EQ(SelectedTexts(), (Strings{"B"}));
}

TEST_F(RegisterListTest, ChangeEditsFirstSelectedAndKeepsTheOthersSelected) {
  LoadLetters(4);  // A..D, records 1..4
  Select({"D", "B", "C"});
  s.dialog = [](FakeRec& r) {
    EXPECT_EQ(r.line, "B");
    r.line = "E";
    return common::IDOK;
  };
  reg.EditEntry(data::RecordEdit::kExisting);

  // Read, keys out before the dialog, written back with its keys after.
  EXPECT_EQ(s.calls, (Strings{"Rc 2 B", "dialog 1 2", "Del keys 2", "Add 2"}));
  EXPECT_EQ(s.records.at(2).line, "E");
  EXPECT_EQ(s.keys.count({"y", 2}), 1u);
  EXPECT_EQ(Texts(), (Strings{"A", "C", "D", "E"}));
  EXPECT_EQ(SelectedTexts(), (Strings{"C", "D", "E"}));
  EXPECT_EQ(reg.CurrentIndex(), 3);
  EXPECT_EQ(reg.Line(3).therec.rec, 2);
}

TEST_F(RegisterListTest, CancelledChangePutsTheKeysBackAndLeavesTheList) {
  LoadLetters(3);
  Select({"B"});
  reg.SetCurrentIndex(1);
  s.dialog = [](FakeRec&) { return common::IDCANCEL; };
  reg.EditEntry(data::RecordEdit::kExisting);
  EXPECT_EQ(s.calls, (Strings{"Rc 2 B", "dialog 1 2", "Del keys 2", "Add 2"}));
  EXPECT_EQ(s.records.at(2).line, "B");
  EXPECT_TRUE(s.HasKey(2));
  EXPECT_EQ(Texts(), (Strings{"A", "B", "C"}));
  EXPECT_EQ(SelectedTexts(), (Strings{"B"}));
  EXPECT_EQ(reg.CurrentIndex(), 1);
}

TEST_F(RegisterListTest, ChangeOfUnreadableRecordOpensNoDialog) {
  LoadLetters(2);
  Select({"A"});
  s.unreadable.insert(1);
  reg.EditEntry(data::RecordEdit::kExisting);
  EXPECT_EQ(s.calls, (Strings{"Rc 1 A"}));
}

TEST_F(RegisterListTest, FailedStoreAddsNoLineAndKeepsTheChangedLine) {
  LoadLetters(2);
  s.fail_stores = true;
  s.dialog = [](FakeRec& r) {
    r = FakeRec{"k", "Ny"};
    return common::IDOK;
  };
  reg.EditEntry(data::RecordEdit::kNew);
  EXPECT_EQ(Texts(), (Strings{"A", "B"}));

  Select({"A"});
  reg.EditEntry(data::RecordEdit::kExisting);
  EXPECT_EQ(s.calls.back(), "Add 1 failed");
  EXPECT_EQ(Texts(), (Strings{"A", "B"}));
  EXPECT_EQ(reg.Line(0).therec.rec, 1);
}

TEST_F(RegisterListTest, DeleteRemovesSelectedLinesAndKeepsRefusedOnesDeselected) {
  LoadLetters(6);  // A..F, records 1..6
  Select({"A", "B", "C", "D", "E"});
  reg.SetCurrentIndex(1);
  s.refuse_delete.insert(3);
  s.delete_message = "posten raderad";
  ui.AnswerBoxes({common::IDYES});

  EXPECT_EQ(reg.EraseEntry(), 1);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Radera 5 poster?");
  EXPECT_EQ(s.calls, (Strings{"Rc 1 A", "Del rec 1", "Rc 2 B", "Del rec 2", "Rc 3 C", "Rc 4 D",
                              "Del rec 4", "Rc 5 E", "Del rec 5"}));
  EXPECT_EQ(Texts(), (Strings{"C", "F"}));
  EXPECT_EQ(reg.SelectedCount(), 0);
  EXPECT_EQ(s.records.size(), 2u);
  EXPECT_EQ(s.keys.size(), 2u);
  EXPECT_EQ(reg.CurrentIndex(), 0);  // on C, which took B's place
  EXPECT_EQ(reg.StatusText(), "posten raderad");
}

TEST_F(RegisterListTest, DeleteAsksFirstWithNoAsDefaultAndNoKeepsEverything) {
  LoadLetters(3);
  Select({"B"});
  ui.AnswerBoxes({common::IDNO});
  EXPECT_EQ(reg.EraseEntry(), 2);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Radera B?");  // the record, read for its name
  EXPECT_EQ(ui.boxes[0].buttons, common::BoxButtons::kYesNo);
  EXPECT_TRUE(ui.boxes[0].default_no);
  EXPECT_EQ(s.calls, (Strings{"Rc 2 B"}));
  EXPECT_EQ(Texts(), (Strings{"A", "B", "C"}));
  EXPECT_EQ(s.records.size(), 3u);

  ui.AnswerBoxes({common::IDYES});
  EXPECT_EQ(reg.EraseEntry(), 1);
  EXPECT_EQ(Texts(), (Strings{"A", "C"}));
  EXPECT_EQ(s.records.size(), 2u);
}

TEST_F(RegisterListTest, DeleteThatFailsOrCannotReadKeepsTheLine) {
  LoadLetters(3);
  Select({"A", "B"});
  s.unreadable.insert(1);
  s.fail_stores = true;
  ui.AnswerBoxes({common::IDYES});
  EXPECT_EQ(reg.EraseEntry(), 0);
  EXPECT_EQ(s.calls, (Strings{"Rc 1 A", "Rc 2 B", "Del rec 2"}));
  EXPECT_EQ(Texts(), (Strings{"A", "B", "C"}));
  EXPECT_EQ(reg.SelectedCount(), 0);
  EXPECT_EQ(reg.Line(1).therec.rec, 2);
}

class RecordingPrinter : public RegisterPrinter {
 public:
  bool Open(const std::string& title, void*) override {
    log.push_back("open " + title);
    return open_ok;
  }
  void Progress(int i, int n) override {
    log.push_back("progress " + std::to_string(i) + "/" + std::to_string(n));
  }
  void WriteLine(int column, const std::string& text) override {
    log.push_back("line " + std::to_string(column) + " " + text);
  }
  void Close() override { log.push_back("close"); }
  bool open_ok = true;
  Strings log;
};

TEST_F(RegisterListTest, PrintWritesSelectedLinesWithTheirPositionInTheList) {
  LoadLetters(5);
  RecordingPrinter printer;
  SetRegisterPrinter(&printer);
  s.unreadable.insert(5);  // E: skipped silently
  Select({"B", "D", "E"});
  reg.PrintSelected();
  SetRegisterPrinter(nullptr);

  EXPECT_EQ(s.calls, (Strings{"StartPrint", "Rc 2 B", "print 2/5 B", "Rc 4 D", "print 4/5 D",
                              "Rc 5 E", "StopPrint"}));
  EXPECT_EQ(printer.log, (Strings{"open register", "progress 2/5", "line 5 B", "progress 4/5",
                                  "line 5 D", "close"}));
}

TEST_F(RegisterListTest, RefusedPrintJobStillStops) {
  LoadLetters(2);
  Select({"A"});
  // The program's printer without a print engine canvas, a printer that
  // cannot open, a register that refuses.
  RecordingPrinter printer;
  printer.open_ok = false;
  for (RegisterPrinter* p :
       {static_cast<RegisterPrinter*>(nullptr), static_cast<RegisterPrinter*>(&printer)}) {
    SetRegisterPrinter(p);
    s.calls.clear();
    reg.PrintSelected();
    EXPECT_EQ(s.calls, (Strings{"StartPrint", "StopPrint"}));
  }
  SetRegisterPrinter(nullptr);
  s.start_print = false;
  s.calls.clear();
  reg.PrintSelected();
  EXPECT_EQ(s.calls, (Strings{"StartPrint", "StopPrint"}));

  // Nothing selected: no job at all.
  reg.SetSelected(0, false);
  s.calls.clear();
  reg.PrintSelected();
  EXPECT_EQ(s.calls, Strings{});
}

TEST_F(RegisterListTest, DefaultPrintIsOneJobOnThePrintEngine) {
  LoadLetters(3);
  printing::PrintEngine engine;
  test::RecordingCanvas canvas;
  test::RecordingView view;
  engine.set_canvas(&canvas);
  engine.set_view(&view);
  framework::SkrivarProfil profile;
  profile.set_device_name("Laser");
  EngineRegisterPrinter printer(engine, [&] { return &profile; });
  SetRegisterPrinter(&printer);
  Select({"A", "C"});
  reg.PrintSelected();
  SetRegisterPrinter(nullptr);

  EXPECT_EQ(canvas.selected_device, "Laser");
  EXPECT_EQ(canvas.begin_count, 1);
  EXPECT_EQ(canvas.Of(test::DrawOp::kEndDoc).size(), 1u);
  EXPECT_FALSE(engine.job_open());
  EXPECT_EQ(view.status[1], "register");
  EXPECT_EQ(view.i_text + view.n_text, "    3[    3]");  // C is line 3 of 3
  const test::DrawOp* a = canvas.FindText("A");
  const test::DrawOp* c = canvas.FindText("C");
  ASSERT_TRUE(a && c);
  EXPECT_TRUE(canvas.FindText("register"));
  EXPECT_FALSE(canvas.FindText("B"));
  EXPECT_EQ(a->r.left, c->r.left);  // both at character column 5
  EXPECT_GT(a->r.left, 0);
  EXPECT_LT(a->r.top, c->r.top);

  // No profile: refused, and the engine stays closed.
  EngineRegisterPrinter none(engine, [] { return nullptr; });
  SetRegisterPrinter(&none);
  s.calls.clear();
  reg.PrintSelected();
  SetRegisterPrinter(nullptr);
  EXPECT_EQ(s.calls, (Strings{"StartPrint", "StopPrint"}));
  EXPECT_EQ(canvas.begin_count, 1);

  // The engine busy with another job: refused, and that job stays open.
  ASSERT_TRUE(engine.printerinit("annan", profile, nullptr));
  SetRegisterPrinter(&printer);
  reg.PrintSelected();
  SetRegisterPrinter(nullptr);
  EXPECT_TRUE(engine.job_open());
  EXPECT_EQ(canvas.begin_count, 2);
  engine.printerexit(0);
}

TEST_F(RegisterListTest, CountsAndMessageLineShownOnlyWhenChanged) {
  LoadLetters(3);
  Select({"A", "C"});
  reg.ShowCounts();
  EXPECT_EQ(reg.StatusText(), "   3 [   2]");

  // The message line already shown does not overwrite the counts.
  reg.ShowMessageLine();
  EXPECT_EQ(reg.StatusText(), "   3 [   2]");

  common::MyMsg() = MyMsgStrng("nytt meddelande");
  reg.ShowMessageLine();
  EXPECT_EQ(reg.StatusText(), "nytt meddelande");
  EXPECT_TRUE(common::LastMsg() == common::MyMsg());
}

TEST_F(RegisterListTest, SingleSelectionChangesTheCurrentLine) {
  LoadLetters(3);
  reg.set_multi(false);
  Select({"A"});
  reg.SetCurrentIndex(2);
  s.dialog = [](FakeRec&) { return common::IDCANCEL; };
  reg.EditEntry(data::RecordEdit::kExisting);
  EXPECT_EQ(s.calls.front(), "Rc 3 C");
}

}  // namespace
}  // namespace kv::registers
