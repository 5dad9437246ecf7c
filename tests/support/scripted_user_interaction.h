// A user-interaction double: answers boxes and the number dialog as scripted
// and records what was shown (code, caption, text, buttons, icon) and the
// beeps. Put it in place for the length of a test; its destructor restores
// the default interaction.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/common/user_interaction.h"

namespace kv::test {

class ScriptedUserInteraction : public common::UserInteraction {
 public:
  ScriptedUserInteraction() { common::SetUserInteraction(this); }
  ~ScriptedUserInteraction() override { common::SetUserInteraction(nullptr); }

  // The next answers to boxes, in order; when they run out a box is answered
  // with its first button (OK, Yes or Abort).
  void AnswerBoxes(std::initializer_list<int> answers) {
    box_answers_.insert(box_answers_.end(), answers);
  }
  // The next answer of the number dialog: the text typed before Enter, or
  // nothing for Escape. Unscripted dialogs are cancelled.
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
        return common::IDYES;
      case common::BoxButtons::kAbortRetryIgnore:
        return common::IDABORT;
      case common::BoxButtons::kOk:
        break;
    }
    return common::IDOK;
  }

  std::optional<std::string> EnterNumber(const common::NumberRequest& request) override {
    number_requests.push_back(request);
    if (number_answers_.empty()) return std::nullopt;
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

 private:
  std::deque<int> box_answers_;
  std::deque<std::optional<std::string>> number_answers_;
};

}  // namespace kv::test
