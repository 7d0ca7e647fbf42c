// libFuzzer's entry for one target; KX_FUZZ_ENTRY names its function in FuzzTargets.h.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kx::fuzz::KX_FUZZ_ENTRY(data, size);
}
