#include "core/common/user_interaction.h"

#include <cstdio>

#include "core/platform/codepage.h"

namespace kv::common {
namespace {

// Used until the windows put theirs in place: writes boxes to standard error
// and answers with the button that changes nothing.
class ConsoleInteraction : public UserInteraction {
 public:
  int ShowMessageBox(const MessageBox& box) override {
    std::fprintf(stderr, "[%s] %s\n", platform::Cp1252ToUtf8(box.caption).c_str(),
                 platform::Cp1252ToUtf8(box.text).c_str());
    switch (box.buttons) {
      case BoxButtons::kYesNo:
        return IDNO;
      case BoxButtons::kAbortRetryIgnore:
        return IDABORT;
      case BoxButtons::kOk:
        break;
    }
    return IDOK;
  }
  std::optional<std::string> EnterNumber(const NumberRequest&) override { return std::nullopt; }
  void Beep(int, int) override {}
};

UserInteraction*& Installed() {
  static UserInteraction* ui = nullptr;
  return ui;
}

}  // namespace

UserInteraction& CurrentUserInteraction() {
  static ConsoleInteraction console;
  UserInteraction* ui = Installed();
  return ui ? *ui : console;
}

void SetUserInteraction(UserInteraction* ui) {
  Installed() = ui;
}

}  // namespace kv::common
