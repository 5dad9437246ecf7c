// The message service: the numbered Swedish texts of the program and of the
// storage engine (engine error numbers are message numbers), the message line
// `MyMsg`, message boxes chosen by the hundreds of a message code, the
// number-entry dialog, and two small checks (modulus 10 and free memory).
//
// Message codes and their categories (code div 100):
//   0  no box: the text becomes the message line `MyMsg`
//   1  question with Yes and No, caption "??"
//   2  information box with OK, caption "info", exclamation icon
//   3  box with Abort, Retry and Ignore, caption "error"
// The codes the program sends are named below.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/common/strings.h"

namespace kv::common {

// Message codes.
constexpr int kCodeMessageLine = 1;   // the text becomes the message line
constexpr int kCodeFilesMissing = 7;  // `MsgShow`: message 324 on the message line
constexpr int kCodeFilesOpen = 31;    // `MsgShow`: message 325 on the message line
constexpr int kCodeFilesClosed = 33;  // `MsgShow`: message 326 on the message line
constexpr int kCodeQuestion = 101;    // a yes/no question
constexpr int kCodeInfoBox = 201;     // an information box

// The message numbers of the storage engine.
constexpr int kEngineMsgFirst = 9500;
constexpr int kEngineMsgLast = 10499;

// The text of a message number, at most 100 characters (Windows-1252). A
// number without a text gives "Okänt nummer i msgtextanrop= " and the number
// right-aligned in six characters; the storage engine's numbers
// kEngineMsgFirst..kEngineMsgLast start with "Btree: ".
std::string MsgText(int32_t number);

// The message line, and the text the windows showed from it last.
MyMsgStrng& MyMsg();
MyMsgStrng& LastMsg();

// Shows the first 160 characters of `text` as message code `code` says and
// returns the button pressed (IDOK for category 0, which only sets `MyMsg`).
// `MsgBox` first converts a text holding one of the DOS letters å ä ö Å Ä Ö
// (0x86 0x84 0x94 0x8F 0x8E 0x99) from the OEM code page; `MsgBoxPlain`
// shows the text as it is.
int MsgBox(int code, std::string_view text);
int MsgBoxPlain(int code, std::string_view text);

// The yes/no question (caption "??") before a step that cannot be undone:
// No is the default button. The text is shown as it is, cut to 160
// characters. True for Yes.
bool AskDefaultNo(std::string_view text);
// An information box (caption "info", OK) with the information icon, for a
// command that went well; the text as it is, cut to 160 characters.
void InfoBox(std::string_view text);

// Shows a text chosen by code mod 100 (0 and 34: the empty text; 7, 31, 33,
// 36, 39: messages 324, 325, 326, 329, 330; any other: `MyMsg` as the caller
// left it) under the full code, after copying it into `MyMsg`. True for OK,
// Yes, Retry and Ignore.
bool MsgShow(int code);

// The number-entry dialog: shows `default_value`, and `prompt` (cut to 80
// characters) in place of "Ange ett tal:" when it is not empty. Returns the
// number typed, or `default_value` when the dialog was cancelled or the text
// typed is not a whole number.
int32_t GetNumber(void* owner, int32_t default_value, std::string_view prompt);

// The modulus-10 check of the digits of `text`, from the last one (weights
// 1, 2, 1, ...); other characters are skipped. The empty text passes.
bool LuhnValid(std::string_view text);

// True when the system reports at least n + 2048 bytes of free virtual
// memory. A successful check lowers the two low-water marks: the least free
// physical memory - n and the least free virtual memory - n seen so far
// (0 = not yet measured). When the system cannot be asked, the answer is true
// and the marks stay as they are.
bool MemoryAvailable(int64_t n);
int64_t PhysicalMemoryMark();
int64_t VirtualMemoryMark();
// Sets both marks back to 0 (not measured); for tests.
void ResetMemoryMarks();

}  // namespace kv::common
