// The number of allocations this test program has made so far, so a test
// can show that a piece of code allocates nothing.
#pragma once

namespace trimscribe::testing {

long AllocationCount();

}  // namespace trimscribe::testing
