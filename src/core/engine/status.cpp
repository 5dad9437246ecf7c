#include "core/engine/status.h"

namespace kv::engine {
namespace {

struct Status {
  bool succeeded = true;
  int error = 0;
  int dos_error = 0;
};
Status g_status;

}  // namespace

bool IsamSucceeded() {
  return g_status.succeeded;
}
int IsamError() {
  return g_status.error;
}
int IsamDosError() {
  return g_status.dos_error;
}

void IsamClearStatus() {
  g_status = Status{};
}

int IsamErrorClassOf(int error) {
  if (error == 0) return 0;
  if (error == 9903 || (error >= 10200 && error <= 10299) || error == 10410) return 1;
  switch (error) {
    case 9900:
    case 10065:
    case 10110:
    case 10306:
    case 10330:
    case 10332:
    case 10335:
    case 10355:
    case 10360:
    case 10390:
    case 10397:
    case 10399:
      return 2;
    default:
      break;
  }
  if (error >= 10001 && error <= 10009) return 3;
  return 4;
}

int IsamErrorClass() {
  return IsamErrorClassOf(g_status.error);
}

void IsamSetError(int error) {
  g_status.succeeded = false;
  g_status.error = error;
}

void IsamSetDosError(uint32_t code) {
  if (g_status.dos_error == 0) g_status.dos_error = int(code);
}

}  // namespace kv::engine
