// Giro payment forms: the form kinds, the record of one filled-in form as it
// lies in a giro file, its key and register line, and the rules by which the
// edit dialogs turn what the user typed into a stored form (texts cut to
// their limits, the amount as whole kronor, the check of the giro numbers and
// of the key's uniqueness). Plain C++: the dialogs are thin windows over this.
//
// Giro files: one fileblock per family, "giroP" for the plusgiro and postgiro
// forms (kinds below bankgiro, so those two share a file) and "giroB" for the
// bankgiro forms, in the data directory. Record length 1708; one index, key
// length 30, no duplicates.
//
// TGiroRec, one form, 1708 bytes (texts Windows-1252):
//   OFFSET SIZE DESCRIPTION
//        0    4 DataStatus   Integer, 0 = in use
//        4 1186 gtxt         message text, zero-terminated, at most 1185
//                            characters, lines separated by CR LF
//     1190  317 gadrtxt      address block, zero-terminated, at most 316
//                            characters, lines as above
//     1507   31 TillG        Strng30, recipient's giro number
//     1538   31 EgetKonto    Strng30, payer's own giro number
//     1569   31 AttBetala    Strng30, amount in whole kronor as decimal
//                            digits; empty when none was entered
//     1600   31 Mottagare    Strng30, recipient's name ("XXX" when stored
//                            without one)
//     1631   31 Referens     Strng30, reference (postgiro forms only)
//     1662    3 Lnr          Strng_2, littera
//     1665   43 reserv       reserved, zero in new records
//
// A zero-terminated text is written with its terminator and zeros after it;
// one read back stops at the first zero byte or at its limit, whichever
// comes first, so a damaged field without a terminator is read cut.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/data/records.h"

namespace kv::framework::giro {

// The form kinds, in their stored order. Registers, dialogs and layouts
// exist for plusgiro, postgiro and bankgiro only.
enum class Tgirotyp : uint8_t {
  plusgiro = 0,
  postgiro = 1,
  postgiro1 = 2,
  bankgiro = 3,
  bankgiro1 = 4
};

constexpr int32_t kGiroRecLength = 1708;
constexpr int kGiroKeyLength = 30;
constexpr size_t kGtxtLimit = 1185;
constexpr size_t kGadrtxtLimit = 316;
constexpr size_t kFieldLimit = 30;
constexpr size_t kLnrLimit = 2;
// The register holds at most this many forms in use.
constexpr int32_t kMaxGiroForms = 198;

// 'P' for the kinds below bankgiro, 'B' for bankgiro and bankgiro1.
char GiroFileLetter(Tgirotyp kind);
// "giroP" or "giroB": the fileblock name inside the data directory.
std::string GiroFileName(Tgirotyp kind);

class TGiroRec : public data::ByteBlock<kGiroRecLength> {
 public:
  int32_t DataStatus() const { return GetInt32(0); }
  void set_DataStatus(int32_t v) { SetInt32(0, v); }
  std::string gtxt() const { return GetZText(4, kGtxtLimit); }
  void set_gtxt(std::string_view t) { SetZText(4, 1186, kGtxtLimit, t); }
  std::string gadrtxt() const { return GetZText(1190, kGadrtxtLimit); }
  void set_gadrtxt(std::string_view t) { SetZText(1190, 317, kGadrtxtLimit, t); }
  std::string TillG() const { return GetText(1507, kFieldLimit); }
  void set_TillG(std::string_view t) { SetText(1507, kFieldLimit, t); }
  std::string EgetKonto() const { return GetText(1538, kFieldLimit); }
  void set_EgetKonto(std::string_view t) { SetText(1538, kFieldLimit, t); }
  std::string AttBetala() const { return GetText(1569, kFieldLimit); }
  void set_AttBetala(std::string_view t) { SetText(1569, kFieldLimit, t); }
  std::string Mottagare() const { return GetText(1600, kFieldLimit); }
  void set_Mottagare(std::string_view t) { SetText(1600, kFieldLimit, t); }
  std::string Referens() const { return GetText(1631, kFieldLimit); }
  void set_Referens(std::string_view t) { SetText(1631, kFieldLimit, t); }
  std::string Lnr() const { return GetText(1662, kLnrLimit); }
  void set_Lnr(std::string_view t) { SetText(1662, kLnrLimit, t); }

 private:
  std::string GetZText(size_t at, size_t limit) const;
  void SetZText(size_t at, size_t size, size_t limit, std::string_view t);
};

// The key of a form: the recipient (at most 30 characters), and when the
// littera is not empty "_" and the littera; the whole cut to 30.
std::string MakeGiroKey(std::string_view mottagare, std::string_view lnr);
std::string GiroKey(const TGiroRec& rec);
// The register line: TillG padded with full stops to 16 characters (a longer
// number stays whole), a space, the recipient, and "_" and the littera when
// there is one.
std::string GiroDisplayLine(const TGiroRec& rec);

// What an edit dialog shows and the user changes.
struct GiroFormFields {
  std::string gtxt, gadrtxt, TillG, Mottagare, Lnr, EgetKonto, Referens;
  int32_t amount = 0;  // whole kronor
};

// The highest amount the kind's dialog takes (postgiro 9999, else 999999).
int32_t GiroAmountMax(Tgirotyp kind);
// The fields of a stored form; an amount that is not a number shows as 0,
// one above the kind's highest as the highest.
GiroFormFields FieldsFromRecord(const TGiroRec& rec, Tgirotyp kind);
// Stores the fields into the record: texts cut to their limits, the amount
// (held to 0..the kind's highest) as digits without leading zeros; an amount
// of 0 is stored empty by the plusgiro and postgiro dialogs and as "0" by the
// bankgiro dialog. The reference is stored by the postgiro dialog only.
void StoreFields(const GiroFormFields& f, Tgirotyp kind, TGiroRec* rec);

// The outcome of a dialog's "ok".
enum class GiroCheck { kOk, kKeyExists, kBadNumber };
// The field whose giro number failed the check.
enum class GiroNumberField { kNone, kTillG, kEgetKonto };
struct GiroCheckResult {
  GiroCheck outcome = GiroCheck::kOk;
  std::string key;          // the key the fields make
  std::string status_text;  // what the dialog's status bar shows (Windows-1252)
  GiroNumberField bad_field = GiroNumberField::kNone;
};
// The recipient stored for a form saved without one.
constexpr std::string_view kNoRecipient = "XXX";

// The key the fields make, as the dialog's "ok" looks it up (with "XXX" for
// an empty recipient, as the form will be stored).
std::string FieldsKey(const GiroFormFields& f);
// Checks the fields before they are stored: the key must not be in the file
// (`key_taken`; a change runs its dialog with the form's own key taken out),
// and the recipient's giro number and the own account, when not empty, must
// pass the modulus-10 check.
GiroCheckResult CheckGiroFields(const GiroFormFields& f, bool key_taken);

}  // namespace kv::framework::giro
