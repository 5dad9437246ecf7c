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
  if (error == err::kFileNotFound ||
      (error >= err::kNotFoundFirst && error <= err::kNotFoundLast) ||
      error == err::kReorgFileNotFound)
    return 1;
  if (error == err::kPathNotFound) return 2;
  for (int e : err::kPathOrNameErrors)
    if (error == e) return 2;
  if (error >= err::kRepairedFirst && error <= err::kRepairedLast) return 3;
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
