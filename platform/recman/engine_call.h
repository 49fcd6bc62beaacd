// What the record manager engine (record_engine.h) reads out of one RecordManagerCall: the
// operation code with its lock and key-only biases, the transaction operations, the file name
// in a key buffer, the 4-byte positions in a data buffer, and the request a get hands to the
// engine's read. Only the engine includes it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/recman/record_manager.h"

namespace shiplog::recman::engine {

// A number for each file an engine opens, written into the position block with the engine's tag.
uint32_t NextFileNumber();

uint32_t Load32(const void* p);
void Store32(void* p, uint32_t v);

// The name in a key buffer: up to keyLength bytes, a NUL ends it.
std::string NameFromKeyBuffer(const void* keyBuffer, uint8_t keyLength);

bool IsGet(int base);

// 19, 20 or 21 for a transaction operation the engines serve, else 0. Begin may carry a lock
// bias and the concurrent bias; they mean nothing to the engines (see record_manager.h).
int TransactionOperation(int16_t operation);

// A call's operation code taken apart: the plain operation, whether it reads the key only,
// whether it carries a lock bias, and the key number as a signed byte.
struct DecodedCall {
  int base = 0;
  bool keyOnly = false;
  bool lock = false;
  int keyNo = 0;
};

// kOk with `call` filled, or kInvalidOperation for a bias the operation does not take (a lock
// bias beyond +400, a lock on anything but a get or Get Direct, key-only on anything but a get).
int16_t DecodeCall(int16_t operation, int16_t keyNumber, DecodedCall& call);

// Where one read delivers: the key it goes along, the buffers it fills (the request only points
// at them; the read writes through it).
struct ReadRequest {
  int keyNo;
  bool keyOnly;          // the key buffer only; the data buffer is left alone
  bool lock;             // the call carried a lock bias
  uint8_t* data;
  uint16_t& dataLength;  // the data buffer's length in, the length read out
  uint8_t* key;
  uint8_t keyLength;
};

}  // namespace shiplog::recman::engine
