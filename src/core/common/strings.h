// The named counted-string types of the program. Every text field of the
// application records is one of them; `allStrng` holds any short text and
// `MyMsgStrng` the message line.
#pragma once

#include "core/common/counted_string.h"

namespace kv {

using Strng_2 = CountedString<2>;
using Strng8 = CountedString<8>;
using Strng10 = CountedString<10>;
using Strng14 = CountedString<14>;
using Strng16 = CountedString<16>;
using Strng18 = CountedString<18>;
using Strng22 = CountedString<22>;
using txtStrng = CountedString<48>;
using Strng64 = CountedString<64>;
using allStrng = CountedString<255>;
using MyMsgStrng = CountedString<160>;

}  // namespace kv
