// One fuzzer: libFuzzer's entry calls the target that the build names.

#include "targets.hh"

extern "C" int
LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  vesk::fuzz::VESK_FUZZ_TARGET(data, size);
  return 0;
}
