// The customer state the customer screens and the look-up share: the current customer (the
// record buffer of UPSCust.Dat) and the customer index the customer screen browses by. Plain
// data; the index table itself (names, key numbers, search widths) is data::kCustomerIndexes.
// Lives in the program's one context; nothing here touches a file.
#pragma once

#include <cstdint>

#include "data/customer_record.h"

namespace shiplog::customers {

struct CustomerState {
  // The blank customer (445 zero bytes) until a customer is read or chosen.
  data::CustomerRecord CurrentCustomer = data::BlankCustomerRecord();
  // 1 to 5 (data::kCustomerIndexes); index n is key n - 1.
  int16_t CurrentCustomerIndex = 1;
};

}  // namespace shiplog::customers
