#include "accel/nearest_hit_factory.h"
#include "tests/fuzz/fuzz_scene.h"

#include <sstream>
#include <string>

#include "parser/parser.h"
#include "parser/parser_exceptions.h"
#include "parser/tokenizer.h"
#include "scene/texture_map.h"
#include "tracer/ray_tracer.h"
#include "tracer/trace_context.h"
#include "scene/scene.h"

bool fuzzOneScene(const std::uint8_t* data, std::size_t size) {
    static RayTracer tracer;

    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Tokenizer tokenizer(in, false);
    // Texture names are read from the example scenes' folder, so the seeds' textures load.
    Parser parser(tokenizer, RAY_SCENES_DIR);
    std::unique_ptr<Scene> scene;
    try {
        scene = parser.ParseScene();
    } catch (const SyntaxErrorException&) {
        return false;
    } catch (const ParserException&) {
        return false;
    } catch (const TextureMapException&) {
        return false;
    }
    scene->initialize();
    prepareNearestHit(*scene, Accel::Bsp);
    tracer.setScene(std::move(scene));

    // A 3 x 2 image with reflections, refractions and antialiasing, through and around the
    // BSP tree, as the probe traces (every query recorded).
    tracer.resizeBuffer(3, 2);
    for (bool bsp : {true, false}) {
        const TraceContext context = TraceContext::forProbe(
            {.depth = 2, .antialias = true, .accel = bsp ? Accel::Bsp : Accel::None}, nullptr,
            nullptr);
        for (int j = 0; j < 2; ++j) {
            for (int i = 0; i < 3; ++i) {
                tracer.tracePixel(i, j, context);
            }
        }
    }
    tracer.setScene(nullptr);
    return true;
}
