// libFuzzer entry point over scene loading and a tiny render.
#include "tests/fuzz/fuzz_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzOneScene(data, size);
    return 0;
}
