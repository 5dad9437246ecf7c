// The invoice dialog over a real data directory (one company, year 1
// selected, a fixed clock), driven by moving the input focus as the user
// does: the date and amount fields do their work when they are left, also
// when their text was not changed; its customer list in Swedish order; and
// the freight field's input check.
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "common/date_text.h"
#include "common/messages.h"
#include "data/company_files.h"
#include "data/engine_calls.h"
#include "data/register_ops.h"
#include "engine/status.h"
#include "invoicing/invoice_dialog.h"
#include "platform/file_env.h"
#include "shell/offscreen_main.h"
#include "support/no_flush_env.h"
#include "support/one_company.h"
#include "support/scripted_user_interaction.h"

using namespace kv;
using namespace kv::invoicing;

class DialogsConformanceTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  data::PlainCompanySettings settings_;
  std::unique_ptr<data::DataSession> session_;
  std::unique_ptr<kv::test::ScriptedUserInteraction> ui_;
  kv::test::NoFlushEnv no_flush_;

  data::DataSession& s() { return *session_; }

  int32_t AddCustomer(const std::string& name) {
    data::PrepareNewKund(s());
    s().kund().set_Company(name);
    int32_t rec = 0;
    data::KundAdd(s(), true, rec);
    return rec;
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    settings_ = {};
    settings_.saved_dir = dir_->path().toStdString();
    ui_ = std::make_unique<kv::test::ScriptedUserInteraction>();
    common::MyMsg().Assign("");
    common::SetClock([] { return common::LocalTime{2024, 4, 16, 10, 0, 0}; });
    common::RefreshNow();
    platform::SetCurrentEnv(&no_flush_);
    session_ = std::make_unique<data::DataSession>(settings_);
    QVERIFY(kv::test::StartOneCompany(s()));
  }
  void cleanup() {
    kv::test::StopOneCompany(s());
    session_.reset();
    ui_.reset();
    common::SetClock({});
    platform::SetCurrentEnv(nullptr);
    dir_.reset();
  }

  // Passing through the date field recomputes the due date from the
  // company's current terms, and passing through an amount field
  // recalculates the sums (here after a total typed into its cell), also
  // when the field's text was not changed.
  void fieldsLeftUnchangedStillDoTheirWork() {
    int32_t k = AddCustomer("Berg AB");
    data::PrepareNewFaktura(s());
    s().faktura().set_fnr("F-7");
    s().faktura().set_tDatum("2024-01-10");
    s().faktura().set_fDatum("2024-01-31");
    s().faktura().set_kundrec(k);
    int32_t rec = 0;
    data::FaktAdd(s(), true, rec);
    s().info().set_betvillkor(10);
    s().info().set_momsp(0.0);
    int32_t rc = rec;
    bool exists = false, end = false;
    data::FaktSelect(s(), data::RcRtn, "", rc, exists, end);
    data::FaktDelete(s(), data::RcRtn, "", rec, false);
    TFakturaDlgForm d(nullptr, false, s());
    d.show();
    QApplication::setActiveWindow(&d);
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.edDatum->setFocus();
    d.edNummer->setFocus();
    QCOMPARE(d.edFdatum->text(), QString("2024-01-20"));
    QCOMPARE(s().faktura().fDatum(), std::string("2024-01-20"));

    d.StringGrid1SetEditText(kColTotal, 1, "150");
    QCOMPARE(d.edSumma->text(), QString("0.00"));
    d.edFaktavg->setFocus();
    d.edNummer->setFocus();
    QCOMPARE(d.edSumma->text(), QString("150.00"));
  }

  // The customer list of the invoice dialog is in Swedish alphabetical
  // order, as the register lists are: Å, Ä and Ö after Z, without regard to
  // case.
  void customerListInSwedishOrder() {
    for (const char* name : {"\xD6sten", "\xC4rla", "zeta", "\xC5ke", "berg", "Adam"}) {
      AddCustomer(name);
    }
    data::PrepareNewFaktura(s());
    TFakturaDlgForm d(nullptr, true, s());
    QCOMPARE(d.CustomerNames(), QString::fromUtf8("Adam berg zeta Åke Ärla Östen").split(' '));
  }

  // The freight check accepts what reads as a number to its end (a point or
  // a sign still waiting for its digits included) and refuses an exponent
  // that follows no number.
  void freightCheckWantsANumberBeforeAnExponent() {
    const struct {
      const char* text;
      bool valid;
    } cases[] = {{"1e5", true}, {"1,5E-2", true}, {"12.", true},  {"-", true},
                 {"e5", false}, {".e5", false},   {"-E2", false}, {"1e", false}};
    for (const auto& c : cases) QVERIFY2(FreightTextValid(c.text) == c.valid, c.text);
  }
};

KV_OFFSCREEN_TEST_MAIN(DialogsConformanceTest)
#include "dialogs_conformance_test.moc"
