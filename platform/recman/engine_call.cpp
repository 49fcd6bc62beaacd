// The call decoding both record manager engines share.
#include "platform/recman/engine_call.h"

namespace shiplog::recman::engine {

uint32_t NextFileNumber() {
  static uint32_t next = 1;
  return next++;
}

uint32_t Load32(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

void Store32(void* p, uint32_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}

std::string NameFromKeyBuffer(const void* keyBuffer, uint8_t keyLength) {
  if (keyBuffer == nullptr) return {};
  const char* p = static_cast<const char*>(keyBuffer);
  size_t n = 0;
  while (n < keyLength && p[n] != '\0') ++n;
  return std::string(p, n);
}

bool IsGet(int base) { return base >= kOpGetEqual && base <= kOpGetLast; }

int TransactionOperation(int16_t operation) {
  if (operation == kOpEndTransaction || operation == kOpAbortTransaction) return operation;
  int bias = operation - kOpBeginTransaction;
  if (bias >= kConcurrentTransaction) bias -= kConcurrentTransaction;
  if (bias == 0 || bias == kLockSingleWait || bias == kLockSingleNoWait || bias == kLockMultiWait ||
      bias == kLockMultiNoWait) {
    return kOpBeginTransaction;
  }
  return 0;
}

int16_t DecodeCall(int16_t operation, int16_t keyNumber, DecodedCall& call) {
  const int bias = operation / 100 * 100;
  call.base = operation % 100;
  call.keyOnly = false;
  if (call.base >= kKeyOnly) {
    call.keyOnly = true;
    call.base -= kKeyOnly;
  }
  call.lock = bias != 0;
  call.keyNo = static_cast<int8_t>(keyNumber & 0xff);
  if (bias > kLockMultiNoWait) return kInvalidOperation;
  if (call.lock && !IsGet(call.base) && call.base != kOpGetDirect) return kInvalidOperation;
  if (call.keyOnly && !IsGet(call.base)) return kInvalidOperation;
  return kOk;
}

}  // namespace shiplog::recman::engine
