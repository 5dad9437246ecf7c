// The payment files' readers over the case files of cases/ (made from the
// formats' descriptions) and Bankgirot's own example file.
#include "core/payments/payment_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "core/payments/camt054_file.h"

namespace kv::payments {
namespace {

// Reads in binary, so line ends and Windows-1252 bytes reach the parser as they are on disk. A
// file that cannot be opened gives an empty string and no error, which BankgirotsExampleFile uses
// to decide whether to skip.
std::string ReadCase(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Case(const std::string& name) {
  return ReadCase(std::string(KV_PAYMENT_CASES) + "/" + name);
}

// One row of the case table. The payment count is compared only when reason is null; a refused
// file must give no payments at all, so those rows hold 0.
struct FileCase {
  const char* file;
  size_t payments;     // when read
  const char* reason;  // a part of the refusal, nullptr when read
};

TEST(PaymentFileTest, CaseTable) {
  // The expected reasons are matched byte for byte against the refusal, so their Swedish letters
  // are written as Windows-1252 escapes, such as \xE4 for ä.
  const FileCase cases[] = {
      {"bgmax_ocr_plain.txt", 2, nullptr},
      {"bgmax_ocr_lf.txt", 2, nullptr},
      {"bgmax_ocr_crlf.txt", 2, nullptr},
      {"bgmax_multi_refs.txt", 3, nullptr},
      {"bgmax_tab.txt", 1, nullptr},
      {"bgmax_eur_section.txt", 2, nullptr},
      {"camt_batch.xml", 2, nullptr},
      {"camt_bare_ref.xml", 2, nullptr},
      {"camt_pending_debit.xml", 3, nullptr},
      {"camt_iban.xml", 2, nullptr},
      {"refuse_bgmax_test_flag.txt", 0, "testfil"},
      {"refuse_bgmax_deposit_total.txt", 0, "belopp st\xE4mmer inte"},
      {"refuse_bgmax_deposit_count.txt", 0, "antal betalningar"},
      {"refuse_bgmax_end_counts.txt", 0, "slutpostens antal"},
      {"refuse_bgmax_letter_amount.txt", 0, "inte bara siffror"},
      {"refuse_bgmax_date.txt", 0, "10100324 \xE4r inget rimligt datum"},
      {"refuse_bgmax_feb30.txt", 0, "20240230"},
      {"refuse_bgmax_truncated.txt", 0, "saknar slutpost"},
      {"refuse_bgmax_unknown_record.txt", 0, "ok\xE4nd posttyp \"24\""},
      {"refuse_bgmax_utf8.txt", 0, "l\xE4ngre \xE4n 80"},
      {"refuse_bgmax_extra_sum.txt", 0, "extra referensernas belopp"},
      {"refuse_bgmax_no_deposit.txt", 0, "slutposten f\xF6re"},
      {"refuse_bgmax_order.txt", 0, "fel ordning"},
      {"refuse_camt_other_ns.xml", 0, "camt.054.001.04"},
      {"refuse_camt_not_iso.xml", 0, "ingen ISO 20022"},
      {"refuse_camt_xml_bomb.xml", 0, "DTD"},
      {"refuse_camt_entity.xml", 0, "&ocr; \xE4r inte definierad"},
      {"refuse_camt_amount.xml", 0, "inget belopp"},
      {"refuse_camt_sum.xml", 0, "st\xE4mmer inte med postens"},
      {"refuse_camt_count.xml", 0, "antalet transaktioner"},
      {"refuse_camt_date.xml", 0, "2024-02-30"},
      {"refuse_camt_truncated.xml", 0, "slutar inte"},
      {"refuse_camt_unclosed.xml", 0, "st\xE4nger inte"},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.file);
    const PaymentFile f = ReadPaymentFile(Case(c.file));
    // A refusal is all or nothing: even when the fault lies in the last record, none of the
    // payments read before it may be handed on.
    if (c.reason) {
      EXPECT_FALSE(f.ok);
      EXPECT_TRUE(f.payments.empty());
      EXPECT_NE(f.refusal.find(c.reason), std::string::npos) << f.refusal;
    } else {
      // A failed ASSERT returns from the whole test, so the cases after it are not run; the trace
      // above names the file it stopped at.
      ASSERT_TRUE(f.ok) << f.refusal;
      EXPECT_EQ(f.payments.size(), c.payments);
    }
  }
}

TEST(PaymentFileTest, LineEndsAndTrailingBlanksReadAlike) {
  const PaymentFile plain = ReadPaymentFile(Case("bgmax_ocr_plain.txt"));
  for (const char* other : {"bgmax_ocr_lf.txt", "bgmax_ocr_crlf.txt"}) {
    const PaymentFile f = ReadPaymentFile(Case(other));
    // The sizes must agree before the loop indexes both lists in step. Equal ids then show that a
    // payment's identity does not depend on how its lines end.
    ASSERT_EQ(f.payments.size(), plain.payments.size());
    for (size_t i = 0; i < f.payments.size(); ++i)
      EXPECT_EQ(f.payments[i].id, plain.payments[i].id);
  }
  const Payment& p = plain.payments[0];
  EXPECT_EQ(p.account, "9912346");
  EXPECT_EQ(p.date, "2024-01-05");
  // Amounts are whole öre, so 125000 is 1250.00 kronor.
  EXPECT_EQ(p.ore, 125000);
  EXPECT_EQ(p.currency, "SEK");
  EXPECT_EQ(p.reference, "10017");
  EXPECT_EQ(p.code, kOcr);
  EXPECT_EQ(p.payer, "Berg AB");
  // Compares the whole list, so an additional blank or padded information line would fail as well.
  EXPECT_EQ(plain.payments[1].info, std::vector<std::string>{"Delbetalning"});
}

TEST(PaymentFileTest, ExtraReferencesDeductionsTabsAndCurrencies) {
  const PaymentFile multi = ReadPaymentFile(Case("bgmax_multi_refs.txt"));
  ASSERT_TRUE(multi.ok);
  ASSERT_EQ(multi.payments[0].extra.size(), 3u);
  // A deduction inside a payment keeps its sign: -25000 is 250.00 kronor taken off, here under a
  // reference with the wrong-reference code.
  EXPECT_EQ(multi.payments[0].extra[2].ore, -25000);
  EXPECT_EQ(multi.payments[0].extra[2].code, kWrongRef);
  EXPECT_EQ(multi.payments[1].extra[0].reference, "10033");
  // Here the payment as a whole is a deduction, marked by a flag; the negative extra reference
  // above belongs to an ordinary payment.
  EXPECT_TRUE(multi.payments[2].deduction);
  EXPECT_EQ(multi.payments[2].reference, "89853");

  // Two TABs read as six blanks each put the reference where it belongs.
  const PaymentFile tab = ReadPaymentFile(Case("bgmax_tab.txt"));
  ASSERT_TRUE(tab.ok) << tab.refusal;
  EXPECT_EQ(tab.payments[0].extra[0].reference, "10033");
  EXPECT_EQ(tab.payments[0].extra[0].code, kOcr);

  const PaymentFile eur = ReadPaymentFile(Case("bgmax_eur_section.txt"));
  EXPECT_EQ(eur.payments[1].currency, "EUR");
  // The deposit number is text, so its leading zeros must survive the reading.
  EXPECT_EQ(eur.payments[1].deposit, "00005");
}

TEST(PaymentFileTest, BankgirotsExampleFile) {
  const std::string bytes =
      ReadCase(std::string(KV_SHARED_FORMATS) + "/bgmax-example-ocr-kontroll.txt");
  // The example file is optional: an empty read skips the test instead of failing it.
  if (bytes.empty()) GTEST_SKIP() << "Bankgirot's example file is not beside the sources";
  const PaymentFile f = ReadPaymentFile(bytes);
  ASSERT_TRUE(f.ok) << f.refusal;
  EXPECT_EQ(f.format, "BgMax");
  ASSERT_EQ(f.payments.size(), 4u);  // the end record's TK20 count
  std::set<std::string> ids;
  // The set drops repeated ids, so it is as large as the list only when every payment has an id of
  // its own.
  for (const Payment& p : f.payments) ids.insert(p.id);
  EXPECT_EQ(ids.size(), f.payments.size()) << "a repeated serial still names two payments";
  EXPECT_EQ(f.payments[2].extra.size(), 3u);
  EXPECT_EQ(f.payments[3].info[0], "Faktura65581 Kundnr1233");
  EXPECT_EQ(f.payments[0].date, "2004-05-25");
}

TEST(PaymentFileTest, CamtPaymentsAndWhatIsNoPayment) {
  const PaymentFile f = ReadPaymentFile(Case("camt_batch.xml"));
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.format, "camt.054");
  EXPECT_EQ(f.payments[0].reference, "10017");
  EXPECT_EQ(f.payments[0].code, kOcr);
  EXPECT_EQ(f.payments[1].ore, 50000);
  // The literal is split because a hex escape takes every hex digit that follows: in one piece,
  // \xE4d would be read as a single escape and not as ä followed by d.
  EXPECT_EQ(f.payments[1].payer,
            "\xC5kes St\xE4"
            "d & Co");
  EXPECT_EQ(f.payments[1].account, "9912346");
  EXPECT_EQ(f.payments[1].serial, "S2");

  const PaymentFile bare = ReadPaymentFile(Case("camt_bare_ref.xml"));
  EXPECT_EQ(bare.payments[0].code, kOcr);  // digits passing the check digit
  EXPECT_EQ(bare.payments[1].code, kAsGiven);

  const PaymentFile other = ReadPaymentFile(Case("camt_pending_debit.xml"));
  // Entries that are not payments stay in the list with a reason in not_payment, so callers must
  // test that field before settling anything. The case table counts three of them in this file.
  for (const Payment& p : other.payments) EXPECT_FALSE(p.not_payment.empty());
  EXPECT_EQ(ReadPaymentFile(Case("camt_iban.xml")).payments[0].account, "");

  // A single decimal counts tenths: 1250.5 becomes 1250 * 100 + 50 = 125050, not 125005.
  EXPECT_EQ(DecimalOre("1250.5"), 125050);
  EXPECT_EQ(DecimalOre("0.05"), 5);
  // The amount must have digits on both sides of a point, at most two decimals, and no sign,
  // exponent or comma. The last value has twenty digits and does not fit in 64 bits, so it must be
  // refused and not wrap round. -1 can serve as the error value because negative amounts are
  // refused too.
  for (const char* bad : {"", ".5", "1.234", "-1", "1e3", "12,50", "1.", "99999999999999999999"}) {
    EXPECT_EQ(DecimalOre(bad), -1) << bad;
  }
}

TEST(PaymentFileTest, RandomBytesHugeFilesAndDeepNestingAreRefused) {
  // The fixed seed gives the same bytes in every run, so a failing round can be repeated.
  std::mt19937 rng(29);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(size_t(rng() % 3000), '\0');
    for (char& c : bytes) c = char(rng());
    // Rounds 0, 3, 6 and so on begin as BgMax, rounds 1, 4, 7 as camt.054, and the rest stay plain
    // noise. Without these openings the random bytes would hardly ever resemble either format.
    if (round % 3 == 0) bytes.insert(0, "01BGMAX");
    if (round % 3 == 1)
      bytes.insert(0, "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.02\">");
    const PaymentFile f = ReadPaymentFile(bytes);
    EXPECT_FALSE(f.ok);
    EXPECT_FALSE(f.refusal.empty());
  }
  // 50 << 20 is 52428800 bytes, well over the limit of 16 MB that the refusal must name.
  const PaymentFile huge = ReadPaymentFile(std::string(50u << 20, '0'));
  EXPECT_FALSE(huge.ok);
  EXPECT_NE(huge.refusal.find("16 MB"), std::string::npos);
  std::string deep;
  // The 100000 open tags make only 300000 bytes, far below the size limit, so it is the depth that
  // has to be refused. A parser recursing once per level could run out of stack here.
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  EXPECT_NE(ReadPaymentFile(deep).refusal.find("djupt"), std::string::npos);
}

}  // namespace
}  // namespace kv::payments
