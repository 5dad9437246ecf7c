#include "core/common/messages.h"

#include <charconv>
#include <cstdio>
#include <map>

#include "core/common/date_text.h"
#include "core/common/user_interaction.h"
#include "core/platform/codepage.h"
#include "core/platform/memory.h"

namespace kv::common {
namespace {

struct Row {
  int32_t number;
  const char* utf8;
};

// The texts, written here in UTF-8 and held as Windows-1252.
constexpr Row kRows[] = {
    {0, "Inget fel!"},
    {8, "Otillräckligt minne"},
    {324, "Datafiler saknas/ ej i aktuellt bibliotek"},
    {325, "Filerna öppna...."},
    {326, "Filerna stängda.."},
    {329, "Printerutskriften klar..!"},
    {330, "Databas ej vald/ datafiler saknas!"},
    {504, "Befintliga datafiler kommer att förstöras. OK?"},
    {512, "UxDataBas"},
    {513, " kopierad till "},
    {515, " ..lyckad kopiering!!"},
    {516, "Fel vid kopiering!!"},
    {517, " .Vid kopiering "},
    {518, "Kan ej \"Rename\" fil "},
    {519, " misslyckad \"indexBuild\" "},
    {520, " indexerar fil: "},
    {521, " ...klart!!"},
    {522, "Kan ej bygga ytterligare index om inte \"UxBas\" vald!"},
    {526, "Max antal tävlingar uppnått, kan ej addera fler!"},
    // The storage engine's texts; MsgText puts "Btree: " in front.
    {9900, "Filvägen finns inte!"},
    {9901, "För många filer öppna!"},
    {9902, "Biblioteket fullt"},
    {9903, "Filen ej funnen"},
    {9904, "Ogiltig filbeskrivning"},
    {9905, "Försök att läsa mer än 65535 bytes"},
    {9906, "Försök att skriva mer än 65535 bytes"},
    {10000, "GetPageStack: Storleken av @ är mindre än MaxHeight"},
    {10001, "AddRec: IOerror, reparationen lyckad"},
    {10002, "DeleteRec: IOerror, reparatonen lyckad"},
    {10003, "AddKey: IOerror, lyckad reparation"},
    {10004, "DeleteKey: IOerror, lyckad reparation"},
    {10010, "OpenFileBlock: Indexfilen redan öppen"},
    {10020, "MakeFileBlock: 21<DataStorleken>2147MB"},
    {10030, "OpenFileBlock: Minnet slut"},
    {10040, "MakeFileBlock: Minnet slut"},
    {10050, "MakeFileBlock: 0<@>MaxNrOfKeys"},
    {10055, "MakeFileBlock: @>MaxNrOfKeys"},
    {10060, "OpenFileBlock: Fler än 750 index/fel dosfil"},
    {10070, "Läsning av fel antal bytes"},
    {10075, "Skrivning av fel antal bytes"},
    {10080, "CloseFileBlock: Filen ej öppen"},
    {10090, "MakeFileBlock: Minnet slut"},
    {10100, "OpenFileBlock: Minnet slut"},
    {10120, "OpenFileBlock: Fel KeyLen/PageSize"},
    {10140, "Generellt fel"},
    {10150, "Ogiltigt \"opening mode\""},
    {10160, "CloseFileBlock: Ej korrekt stängd"},
    {10168, "UsedKeys: Ogiltig parameter"},
    {10169, "SearchKeyAndRef: Ogiltig parameter"},
    {10170, "FindKeyAndRef: Ogiltig parameter"},
    {10171, "ClearKey: Ogiltig parameter"},
    {10172, "NextKey: Ogiltig parameter"},
    {10173, "PrevKey: Ogiltig parameter"},
    {10174, "FindKey: Ogiltig parameter"},
    {10175, "SearchKey: Ogiltig parameter"},
    {10176, "KeyExists: Ogiltig parameter"},
    {10177, "NextDiffKey: Ogiltig parameter"},
    {10178, "AddKey: Ogiltig parameter"},
    {10179, "DeleteKey: Ogiltig parameter"},
    {10180, "Reparationsförsöket misslyckades"},
    {10190, "IsamExtendHandles: Endast DOS-3.3 och senare"},
    {10191, "IsamExtendHandles: Minnet slut"},
    {10192, "IsamExtendHandles: DOSerror"},
    {10194, "UndeleteRec: Posten ej tidigare raderad"},
    {10200, "FindKey: Ej funnen"},
    {10205, "GetNetRecReadOnly: Posten låst"},
    {10210, "SearchKey: Ej funnen"},
    {10220, "DeleteKey: Ej funnen"},
    {10230, "AddKey: Existerar redan som unik"},
    {10240, "NextDiffKey: Ej funnen"},
    {10245, "PrevDiffKey: Ej funnen"},
    {10250, "NextKey: Finns ej"},
    {10255, "NextKey: Sekvensiellt anrop ej tillåten"},
    {10260, "PrevKey: Finns ej"},
    {10265, "PrevKey: Sekevensiellt anrop ej tillåten"},
    {10270, "FindKeyAndRef: Ej funnen"},
    {10310, "InitIsam:"},
    {10315, "ExitIsam:"},
    {10322, "CloseFileBlock: Misslyckat försök att avlägsna läslåset"},
    {10330, "LockFileBlock: Misslyckat försök att låsa filblock"},
    {10400, "Rebuild: Kan ej finna filen"},
    {10401, "Rebuild: Minnesbrist för interna buffertar"},
    {10402, "Rebuild: Dataposten större än 65535"},
    {10410, "Reorg: Kan ej finna filen"},
    {10411, "Reorg: Minnesbrist för interna buffertar"},
    {10412, "Reorg: Dataposten större än 65535"},
    // Stored with the DOS letter ö (0x94, here its Windows-1252 twin U+201D),
    // as it always was; MsgBox shows it with ö.
    {10193, "PutRec: F\u201Drs\u201Dk att skriva record noll"},
};

const std::map<int32_t, std::string>& Table() {
  static const std::map<int32_t, std::string> table = [] {
    std::map<int32_t, std::string> t;
    for (const Row& r : kRows) t[r.number] = platform::Utf8ToCp1252(r.utf8);
    return t;
  }();
  return table;
}

// The number as the standard integer-to-text conversion writes it,
// right-aligned in `width` characters (a longer number is not cut).
std::string Aligned(int32_t number, int width) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%*d", width, int(number));
  return buf;
}

// The number right-aligned in six characters, cut to the first six.
std::string SixCharForm(int32_t number) {
  return Aligned(number, 6).substr(0, 6);
}

// The box of message code `code` (category 1 to 3, or a plain box).
MessageBox BoxFor(int code, std::string text) {
  int category = code / 100;
  MessageBox box;
  box.code = code;
  box.text = std::move(text);
  switch (category) {
    case 1:
      box.caption = "??";
      box.buttons = BoxButtons::kYesNo;
      break;
    case 2:
      box.caption = "info";
      box.buttons = BoxButtons::kOk;
      box.icon = BoxIcon::kExclamation;
      break;
    case 3:
      box.caption = "error";
      box.buttons = BoxButtons::kAbortRetryIgnore;
      break;
    default:  // not used by the program: a plain box with OK
      box.buttons = BoxButtons::kOk;
      break;
  }
  return box;
}

int ShowByCategory(int code, std::string text) {
  if (code / 100 == 0) {
    MyMsg().Assign(text);
    return IDOK;
  }
  return CurrentUserInteraction().ShowMessageBox(BoxFor(code, std::move(text)));
}

struct Marks {
  int64_t physical = 0;
  int64_t virtual_memory = 0;
};

Marks& MemoryMarks() {
  static Marks marks;
  return marks;
}

}  // namespace

std::string MsgText(int32_t number) {
  const auto& table = Table();
  if (number >= kEngineMsgFirst && number <= kEngineMsgLast) {
    std::string text;
    if (number == kEngineMsgFirst) {
      text = "IOresult=" + Aligned(0, 3);
    } else if (auto it = table.find(number); it != table.end()) {
      text = it->second;
    } else {
      text = "errornr=" + SixCharForm(number);
    }
    return ("Btree: " + text).substr(0, 100);
  }
  if (auto it = table.find(number); it != table.end()) return it->second.substr(0, 100);
  return platform::Utf8ToCp1252("Okänt nummer i msgtextanrop= ") + SixCharForm(number);
}

MyMsgStrng& MyMsg() {
  static MyMsgStrng msg;
  return msg;
}

MyMsgStrng& LastMsg() {
  static MyMsgStrng msg;
  return msg;
}

int MsgBox(int code, std::string_view text) {
  std::string shown(text.substr(0, 160));
  if (platform::HasOemSwedishLetter(shown)) shown = platform::OemToAnsi(shown);
  return ShowByCategory(code, std::move(shown));
}

int MsgBoxPlain(int code, std::string_view text) {
  return ShowByCategory(code, std::string(text.substr(0, 160)));
}

bool AskDefaultNo(std::string_view text) {
  MessageBox box = BoxFor(kCodeQuestion, std::string(text.substr(0, 160)));
  box.default_no = true;
  return CurrentUserInteraction().ShowMessageBox(box) == IDYES;
}

void InfoBox(std::string_view text) {
  MessageBox box = BoxFor(kCodeInfoBox, std::string(text.substr(0, 160)));
  box.icon = BoxIcon::kInformation;
  CurrentUserInteraction().ShowMessageBox(box);
}

bool MsgShow(int code) {
  std::string text;
  switch (code % 100) {
    case 0:
    case 34:
      break;
    case 7:
      text = MsgText(324);
      break;
    case 31:
      text = MsgText(325);
      break;
    case 33:
      text = MsgText(326);
      break;
    case 36:
      text = MsgText(329);
      break;
    case 39:
      text = MsgText(330);
      break;
    default:
      text = MyMsg().str();
      break;
  }
  MyMsg().Assign(text);
  int answer = MsgBox(code, text);
  return answer == IDOK || answer == IDYES || answer == IDRETRY || answer == IDIGNORE;
}

int32_t GetNumber(void* owner, int32_t default_value, std::string_view prompt) {
  NumberRequest request;
  request.owner = owner;
  request.prompt =
      prompt.empty() ? std::string("Ange ett tal:") : std::string(prompt.substr(0, 80));
  request.initial = std::to_string(default_value);
  request.max_length = 5;
  std::optional<std::string> typed = CurrentUserInteraction().EnterNumber(request);
  if (!typed) return default_value;
  std::string_view text = std::string_view(*typed).substr(0, size_t(request.max_length));
  size_t first = text.find_first_not_of(' ');
  size_t last = text.find_last_not_of(' ');
  if (first == std::string_view::npos) return default_value;
  text = text.substr(first, last - first + 1);
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  int32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return default_value;
  return value;
}

bool LuhnValid(std::string_view text) {
  int sum = 0;
  int weight = 1;
  for (size_t i = text.size(); i-- > 0;) {
    char c = text[i];
    if (c < '0' || c > '9') continue;
    int product = (c - '0') * weight;
    if (product > 9) product -= 9;
    sum += product;
    weight = 3 - weight;
  }
  return sum % 10 == 0;
}

bool MemoryAvailable(int64_t n) {
  platform::MemoryStatus status;
  if (!platform::QueryMemoryStatus(&status)) return true;
  int64_t free_virtual = int64_t(status.available_virtual);
  int64_t free_physical = int64_t(status.available_physical);
  if (free_virtual < n + 2048) return false;
  Marks& marks = MemoryMarks();
  if (marks.physical == 0 || marks.physical > free_physical - n) {
    marks.physical = free_physical - n;
  }
  if (marks.virtual_memory == 0 || marks.virtual_memory > free_virtual - n) {
    marks.virtual_memory = free_virtual - n;
  }
  return true;
}

int64_t PhysicalMemoryMark() {
  return MemoryMarks().physical;
}
int64_t VirtualMemoryMark() {
  return MemoryMarks().virtual_memory;
}
void ResetMemoryMarks() {
  MemoryMarks() = Marks();
}

}  // namespace kv::common
