// The engine status: the outcome of the latest engine operation, its error
// number and class, and the first operating-system error code seen since the
// status was last cleared. Every engine operation clears it first; callers
// read it right after each call. Error numbers are also message numbers.
#pragma once

#include <cstdint>

namespace kv::engine {

// Engine error numbers.
namespace err {
// The numbers of a write that failed after which the journal restored the
// files (class 3), and of the plain not-found results (class 1).
constexpr int kRepairedFirst = 10001;
constexpr int kRepairedLast = 10009;
constexpr int kNotFoundFirst = 10200;
constexpr int kNotFoundLast = 10299;

constexpr int kPathNotFound = 9900;
constexpr int kTooManyOpenFiles = 9901;
constexpr int kFileNotFound = 9903;
constexpr int kInvalidHandle = 9904;
constexpr int kAccessCode = 9908;
constexpr int kTooFewBuffers = 10000;
constexpr int kAddRecRepaired = 10001;
constexpr int kDeleteRecRepaired = 10002;
constexpr int kAddKeyRepaired = 10003;
constexpr int kDeleteKeyRepaired = 10004;
constexpr int kOpenIndexOrInUse = 10010;
constexpr int kRecordLength = 10020;
constexpr int kNoMemoryIndexTable = 10030;
constexpr int kTooManyKeys = 10050;
constexpr int kKeyLen = 10055;
constexpr int kTooManyKeysInHeader = 10060;
constexpr int kShortRead = 10070;
constexpr int kShortWrite = 10075;
constexpr int kNotOpen = 10080;
constexpr int kNoMemoryMake = 10090;
constexpr int kNoMemoryOpen = 10100;
constexpr int kKeyLenPageSize = 10120;
constexpr int kKeyLenRange = 10121;
constexpr int kPageSize = 10122;
constexpr int kKeyTooLong = 10125;
constexpr int kPutRecZero = 10130;
constexpr int kDeleteRecRange = 10135;
constexpr int kSystemCall = 10140;
constexpr int kClose = 10160;
constexpr int kIndexNumber = 10164;
// A free chain of records or pages is broken (its head or a link out of
// range). Also reported for any other damage of an index: a page number that
// names no page, a page that cannot be a page of its index, a tree deeper
// than kMaxHeight.
constexpr int kFreeChain = 10170;
constexpr int kReplayFailed = 10180;
constexpr int kFindKeyNotFound = 10200;
constexpr int kSearchKeyNotFound = 10210;
constexpr int kDeleteKeyNotFound = 10220;
constexpr int kAddKeyExists = 10230;
constexpr int kNextKeyNone = 10250;
constexpr int kNetMode = 10310;
constexpr int kReorgFileNotFound = 10410;
constexpr int kBadHandle = 10445;
constexpr int kInitTwice = 10450;
constexpr int kInitFewBuffers = 10451;
constexpr int kNotInitialized = 10455;
// Path or name failures (class 2) of engine operations this program does not
// call, beside kPathNotFound.
constexpr int kPathOrNameErrors[] = {10065, 10110, 10306, 10330, 10332, 10335,
                                     10355, 10360, 10390, 10397, 10399};
}  // namespace err

bool IsamSucceeded();
int IsamError();
int IsamDosError();
void IsamClearStatus();
// 0 none, 1 not found, 2 path or name, 3 a write failed and the files were
// repaired, 4 every other failure.
int IsamErrorClass();
int IsamErrorClassOf(int error);

// Records a failure: IsamSucceeded becomes false and IsamError `error`.
void IsamSetError(int error);
// Records a system error code, unless one was recorded since the last clear.
void IsamSetDosError(uint32_t code);

}  // namespace kv::engine
