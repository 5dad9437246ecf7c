// What the form dialogs do: "ok" refuses a taken key or a bad giro number
// with a beep and a status text and otherwise stores the fields, "avbryt"
// puts the buffer back, "utskrift" prints the form on the "Giroblanketter"
// label setting as many times as asked, one form a sheet.
#include "core/giro/giro_editor.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/engine/status.h"
#include "core/printing/labels.h"
#include "core/printing/print_engine.h"
#include "core/settings/settings_file_layout.h"
#include "core/settings/settings_presets.h"
#include "support/recording_canvas.h"
#include "support/scripted_user_interaction.h"

namespace kv::framework::giro {
namespace {

namespace fs = std::filesystem;

class GiroEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kvgiroed-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    ASSERT_NE(::mkdtemp(buf.data()), nullptr);
    dir_ = buf.data();
    ASSERT_GT(engine::InitIsam(0, 200), 0);
    ASSERT_TRUE(store_.OpenGiroFile(dir_, Tgirotyp::plusgiro));

    auto konfig = std::make_unique<KonfigRec>();
    SkrivarProfil printer;
    printer.set_device_name("Etikettskrivare");
    PresetEtikett(10, printer, &label_setting_, konfig.get());  // "Giroblanketter"
    SkrivarProfil p = label_setting_.profil();
    p.set_device_mode_present(true);
    p.set_dm_dpi_x(254);  // one dot a tenth of a millimetre
    p.set_dm_dpi_y(254);
    label_setting_.set_profil(p);
    canvas_.page_width = 2200;
    canvas_.page_height = 1100;
    engine_.set_canvas(&canvas_);
    engine_.set_view(&view_);
    engine_.set_print_setting(&print_setting_);
  }
  void TearDown() override {
    store_.CloseGiroFile();
    engine::ExitIsam();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void AddForm(std::string_view name, std::string_view lnr) {
    store_.CheckBeforeAdding();
    store_.buffer().set_Mottagare(name);
    store_.buffer().set_Lnr(lnr);
    int32_t rec = 0;
    store_.AddRecSelect(data::RecordEdit::kNew, rec);
    ASSERT_TRUE(engine::IsamSucceeded());
  }

  std::string dir_;
  GiroStore store_;
  test::ScriptedUserInteraction ui_;
  EtikettInstRec label_setting_;
  UtskriftInstRec print_setting_;
  test::RecordingCanvas canvas_;
  test::RecordingView view_;
  printing::PrintEngine engine_;
  printing::LabelSheet sheet_{engine_, &label_setting_};
};

TEST_F(GiroEditorTest, OkRefusesATakenKeyOrABadNumberAndStoresOtherwise) {
  AddForm("Acme", "1");
  AddForm("", "");  // stored as "XXX"
  store_.CheckBeforeAdding();
  GiroFormEditor dlg(store_, Tgirotyp::plusgiro);
  GiroFormFields f = dlg.Initial();
  EXPECT_EQ(f.Mottagare, "");
  EXPECT_EQ(f.amount, 0);

  f.Mottagare = "Acme";
  f.Lnr = "1";
  EXPECT_FALSE(dlg.Ok(f));
  EXPECT_EQ(dlg.status_text(),
            "Mottagare och littera finns redan registrerad. \"Acme_1\" M\xE5ste vara unik.");
  f.Mottagare = "";
  f.Lnr = "";
  EXPECT_FALSE(dlg.Ok(f));  // the empty recipient would be stored as the taken "XXX"
  f.Mottagare = "Acme";
  f.Lnr = "2";
  f.EgetKonto = "1234-5675";
  EXPECT_FALSE(dlg.Ok(f));
  EXPECT_EQ(dlg.status_text(), "fel p\xE5 gironummer i \"eget konto\"");
  EXPECT_EQ(ui_.beeps.size(), 3u);
  EXPECT_EQ(ui_.beeps[0], std::make_pair(440, 100));
  EXPECT_EQ(store_.buffer(), TGiroRec());  // nothing stored by a refusal

  f.EgetKonto = "1234-5674";
  f.amount = 300;
  ASSERT_TRUE(dlg.Ok(f));
  EXPECT_EQ(store_.buffer().Mottagare(), "Acme");
  EXPECT_EQ(store_.buffer().Lnr(), "2");
  EXPECT_EQ(store_.buffer().AttBetala(), "300");
}

TEST_F(GiroEditorTest, CancelPutsBackTheBufferOfTheDialogsStart) {
  store_.buffer().set_Mottagare("F\xF6re");
  GiroFormEditor dlg(store_, Tgirotyp::bankgiro);
  GiroFormFields f = dlg.Initial();
  f.Mottagare = "Efter";
  dlg.Print(f, 0, sheet_, nullptr);  // stores the fields, prints nothing
  EXPECT_EQ(store_.buffer().Mottagare(), "Efter");
  EXPECT_EQ(store_.buffer().AttBetala(), "0");
  EXPECT_EQ(canvas_.begin_count, 0);
  dlg.Cancel();
  EXPECT_EQ(store_.buffer().Mottagare(), "F\xF6re");
}

TEST_F(GiroEditorTest, PrintPutsOneFormOnEachSheetAndStopsWhenCancelled) {
  GiroFormEditor dlg(store_, Tgirotyp::postgiro);
  GiroFormFields f = dlg.Initial();
  f.Mottagare = "Acme";
  f.amount = 1234;
  int owner = 0;
  EXPECT_EQ(dlg.Print(f, 3, sheet_, &owner), 3);
  EXPECT_EQ(canvas_.begin_count, 1);
  EXPECT_EQ(canvas_.Of(test::DrawOp::kNewPage).size(), 2u);
  EXPECT_EQ(view_.status[1], "utskrift av giroblanketter");
  EXPECT_EQ(view_.i_text, "    3");
  EXPECT_FALSE(engine_.job_open());
  // The recipient lands in its box on every sheet: the cell's left is 25
  // and its top 10 down, the box 1170 right and 255 down, 880 x 80; "Acme"
  // in the setting's big font (height 16: 32 x 64 dots on the recording
  // canvas) is centred in it.
  int found = 0;
  for (const test::DrawOp& op : canvas_.Texts())
    if (op.text == "Acme") {
      EXPECT_EQ(op.r.left, 25 + 1170 + (880 - 4 * 32) / 2);
      EXPECT_EQ(op.r.top, 10 + 255 + (80 - 64) / 2);
      ++found;
    }
  EXPECT_EQ(found, 3);
  EXPECT_EQ(store_.buffer().AttBetala(), "1234");

  view_.on_events = [this](int) {
    if (view_.i_text == "    2") engine_.Cancel();
  };
  EXPECT_EQ(dlg.Print(f, 5, sheet_, &owner), 2);
  EXPECT_FALSE(engine_.job_open());
}

}  // namespace
}  // namespace kv::framework::giro
