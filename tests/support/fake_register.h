// A register over records held in memory, for the tests of the register list
// and the register window: records with a key and a display line, an index of
// keys in key order, the verbs and storage operations of a register over them,
// a scripted edit dialog and scripted refusals and failures, and a log of the
// calls the framework made.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/common/messages.h"
#include "core/common/user_interaction.h"
#include "core/engine/status.h"
#include "core/registers/register_list.h"

namespace kv::test {

struct FakeRec {
  std::string key;
  std::string line;
  bool in_use = true;  // DataStatus 0
};

struct FakeStore {
  std::map<int32_t, FakeRec> records;
  std::set<std::pair<std::string, int32_t>> keys;
  int32_t next_rec = 1;

  // Scripted behaviour.
  bool full = false;                // CheckBeforeAdding answers full
  bool default_check = false;       // CheckBeforeAdding of the framework
  std::set<int32_t> refuse_delete;  // CheckBeforeDeleting says no
  std::set<int32_t> unreadable;     // RcRtn finds nothing
  bool fail_stores = false;         // add and delete fail in the engine
  std::string delete_message;       // the message line a delete leaves
  std::function<int(FakeRec&)> dialog = [](FakeRec&) { return common::IDOK; };
  std::optional<bool> start_print;  // set: StartPrint answers this

  std::vector<std::string> calls;

  // A record with its key; in_use false makes a deleted record whose key is
  // still in the index.
  int32_t Put(const std::string& key, const std::string& line, bool in_use = true) {
    int32_t rec = next_rec++;
    records[rec] = FakeRec{key, line, in_use};
    keys.insert({key, rec});
    return rec;
  }
  bool HasKey(int32_t rec) const {
    for (const auto& k : keys) {
      if (k.second == rec) return true;
    }
    return false;
  }
};

// The register: `Base` is TERegList or the register window.
template <class Base>
class FakeRegister : public Base {
 public:
  template <class... Args>
  explicit FakeRegister(FakeStore& store, Args&&... args)
      : Base(std::forward<Args>(args)...), s_(store) {}

  FakeRec buf;
  int32_t buf_rec = 0;

  allStrng FormRegStr() override { return allStrng(buf.line); }

  bool CheckBeforeAdding() override {
    if (s_.default_check) return Base::CheckBeforeAdding();
    s_.calls.push_back("check");
    buf = FakeRec{};
    buf_rec = 0;
    return s_.full;
  }

  bool StartPrint() override {
    s_.calls.push_back("StartPrint");
    return s_.start_print ? *s_.start_print : Base::StartPrint();
  }
  void StopPrint() override {
    s_.calls.push_back("StopPrint");
    Base::StopPrint();
  }
  void DoThePrint(int i, int n) override {
    s_.calls.push_back("print " + std::to_string(i) + "/" + std::to_string(n) + " " + buf.line);
    Base::DoThePrint(i, n);
  }

  bool CheckBeforeDeleting() override { return !s_.refuse_delete.count(buf_rec); }

  void DoTheDialog(data::RecordEdit edit, int ix, int32_t rec) override {
    s_.calls.push_back("dialog " + std::to_string(ix) + " " + std::to_string(rec));
    this->DoTheDialogJob1(edit, rec);
    int ret = s_.dialog(buf);
    this->DoTheDialogJob2(edit, ix, ret, rec);
  }

  void FixtSelect(data::FixtRtnTypes verb, const IsamKeyStr& key, int32_t& rc, bool& exst,
                  bool& file_end) override {
    exst = false;
    file_end = false;
    switch (verb) {
      case data::ClearRtn:
        s_.calls.push_back("Clear");
        cursor_.reset();
        rc = 0;
        return;
      case data::NextRtn: {
        auto it = cursor_ ? s_.keys.upper_bound(*cursor_) : s_.keys.begin();
        if (it == s_.keys.end()) {
          file_end = true;
          return;
        }
        cursor_ = *it;
        rc = it->second;
        Read(rc, exst);
        return;
      }
      case data::RcRtn:
        s_.calls.push_back("Rc " + std::to_string(rc) + " " + key.str());
        if (!s_.unreadable.count(rc)) Read(rc, exst);
        return;
      default:
        file_end = true;
        return;
    }
  }

  void PutRecSelect(int32_t rec) override { s_.records[rec] = buf; }

  void AddRecSelect(data::RecordEdit edit, int32_t& rec) override {
    if (s_.fail_stores) {
      s_.calls.push_back(edit == data::RecordEdit::kNew ? "Add new failed"
                                                        : "Add " + std::to_string(rec) + " failed");
      engine::IsamSetError(engine::err::kFreeChain);
      return;
    }
    engine::IsamClearStatus();
    if (edit == data::RecordEdit::kNew) rec = s_.next_rec++;
    buf.in_use = true;
    s_.records[rec] = buf;
    s_.keys.insert({buf.key, rec});
    s_.calls.push_back((edit == data::RecordEdit::kNew ? "Add new " : "Add ") +
                       std::to_string(rec));
  }

  void DelRecSelect(data::FixtRtnTypes verb, const IsamKeyStr& key, int32_t rec,
                    data::Removal removal) override {
    s_.calls.push_back((removal == data::Removal::kKeysAndRecord ? "Del rec " : "Del keys ") +
                       std::to_string(rec) + (verb == data::RcRtn && key.empty() ? "" : " ?"));
    if (s_.fail_stores) {
      engine::IsamSetError(engine::err::kFreeChain);
      return;
    }
    engine::IsamClearStatus();
    for (auto it = s_.keys.begin(); it != s_.keys.end();) {
      it = it->second == rec ? s_.keys.erase(it) : std::next(it);
    }
    if (removal == data::Removal::kKeysAndRecord) s_.records.erase(rec);
    if (!s_.delete_message.empty()) common::MyMsg() = MyMsgStrng(s_.delete_message);
  }

 private:
  void Read(int32_t rc, bool& exst) {
    auto it = s_.records.find(rc);
    if (it == s_.records.end()) return;
    buf = it->second;
    buf_rec = rc;
    exst = buf.in_use;
  }

  FakeStore& s_;
  std::optional<std::pair<std::string, int32_t>> cursor_;
};

}  // namespace kv::test
