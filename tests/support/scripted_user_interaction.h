// The one user-interaction double of the tests: answers message boxes and the
// number dialog as scripted in advance and records what was shown (code,
// caption, text, buttons, icon), the number requests and the beeps. Put it in
// place for the length of a test; its destructor restores the default
// interaction.
//
// Every box takes the next scripted answer, whatever its buttons. When none
// is left, a box with only OK is answered OK (it tells, it does not ask), and
// a yes/no box takes the standing answer when one was scripted. Any other
// question is a fault of the test: it is reported as a failure of the
// running test, recorded in `unscripted`, and answered with the button that
// changes nothing: No for yes/no, Abort for abort/retry/ignore. An
// unscripted number dialog is reported and recorded the same way and
// cancelled. A test that means the user to say No scripts the No.
//
// Failures go to the framework the test target is built with: the test
// helpers in tests/CMakeLists.txt define KV_TEST_GTEST or KV_TEST_QTEST.
#pragma once

#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/common/user_interaction.h"
#include "core/platform/codepage.h"

#if defined(KV_TEST_GTEST)
#include <gtest/gtest.h>
#elif defined(KV_TEST_QTEST)
#include <QTest>
#else
#error "scripted_user_interaction.h needs KV_TEST_GTEST or KV_TEST_QTEST (see tests/CMakeLists.txt)"
#endif

namespace kv::test {

class ScriptedUserInteraction : public common::UserInteraction {
 public:
  ScriptedUserInteraction() { common::SetUserInteraction(this); }
  ~ScriptedUserInteraction() override { common::SetUserInteraction(nullptr); }
  ScriptedUserInteraction(const ScriptedUserInteraction&) = delete;
  ScriptedUserInteraction& operator=(const ScriptedUserInteraction&) = delete;

  // The next answers to boxes (IDOK, IDYES, IDNO, ...), in order.
  void AnswerBoxes(std::initializer_list<int> answers) {
    box_answers_.insert(box_answers_.end(), answers);
  }
  // The answer to every yes/no box once the scripted answers have run out,
  // for runs whose questions cannot be foreseen (damaged files).
  void AnswerEveryYesNo(int answer) { every_yes_no_ = answer; }
  // The next answer of the number dialog: the text typed before Enter, or
  // nothing for Escape.
  void AnswerNumber(std::optional<std::string> typed) {
    number_answers_.push_back(std::move(typed));
  }

  int ShowMessageBox(const common::MessageBox& box) override {
    boxes.push_back(box);
    if (!box_answers_.empty()) {
      int answer = box_answers_.front();
      box_answers_.pop_front();
      return answer;
    }
    switch (box.buttons) {
      case common::BoxButtons::kYesNo:
        if (every_yes_no_) return *every_yes_no_;
        Unscripted("yes/no box " + Describe(box) + ": answered No");
        return common::IDNO;
      case common::BoxButtons::kAbortRetryIgnore:
        Unscripted("abort/retry/ignore box " + Describe(box) + ": answered Abort");
        return common::IDABORT;
      case common::BoxButtons::kOk:
        break;
    }
    return common::IDOK;
  }

  std::optional<std::string> EnterNumber(const common::NumberRequest& request) override {
    number_requests.push_back(request);
    if (number_answers_.empty()) {
      Unscripted("number dialog \"" + platform::Cp1252ToUtf8(request.prompt) + "\": cancelled");
      return std::nullopt;
    }
    std::optional<std::string> typed = std::move(number_answers_.front());
    number_answers_.pop_front();
    return typed;
  }

  void Beep(int frequency_hz, int duration_ms) override {
    beeps.emplace_back(frequency_hz, duration_ms);
  }

  std::vector<common::MessageBox> boxes;
  std::vector<common::NumberRequest> number_requests;
  std::vector<std::pair<int, int>> beeps;
  // The questions nothing was scripted for (UTF-8), each already reported.
  std::vector<std::string> unscripted;

 private:
  static std::string Describe(const common::MessageBox& box) {
    return std::to_string(box.code) + " \"" + platform::Cp1252ToUtf8(box.text) + "\"";
  }

  void Unscripted(const std::string& what) {
    unscripted.push_back(what);
    const std::string message = "unscripted question: " + what;
#if defined(KV_TEST_GTEST)
    ADD_FAILURE() << message;
#else
    QTest::qFail(message.c_str(), __FILE__, __LINE__);
#endif
  }

  std::deque<int> box_answers_;
  std::optional<int> every_yes_no_;
  std::deque<std::optional<std::string>> number_answers_;
};

}  // namespace kv::test
