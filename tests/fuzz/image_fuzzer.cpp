// libFuzzer entry point over texture decoding.
#include "tests/fuzz/fuzz_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzOneImage(data, size);
    return 0;
}
