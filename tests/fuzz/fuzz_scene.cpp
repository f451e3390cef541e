#include "tests/fuzz/fuzz_scene.h"

#include <sstream>
#include <string>

#include "parser/parser.h"
#include "parser/parser_exceptions.h"
#include "parser/tokenizer.h"
#include "scene/scene.h"
#include "scene/texture_map.h"
#include "tracer/ray_tracer.h"
#include "tracer/trace_ui.h"

namespace {

class FuzzUI : public TraceUI {
public:
    FuzzUI() : TraceUI(1) {}
    int run() override { return 0; }
    void alert(const std::string&) override {}
};

}  // namespace

bool fuzzOneScene(const std::uint8_t* data, std::size_t size) {
    static FuzzUI ui;
    static RayTracer tracer;
    traceUI = &ui;
    ui.setRayTracer(&tracer);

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
    tracer.setScene(std::move(scene));

    // A 3 x 2 image with reflections, refractions and antialiasing, through and around the
    // BSP tree.
    ui.depth = 2;
    ui.antialias = true;
    tracer.resizeBuffer(3, 2);
    for (bool bsp : {true, false}) {
        ui.useBsp = bsp;
        for (int j = 0; j < 2; ++j) {
            for (int i = 0; i < 3; ++i) {
                tracer.tracePixel(i, j);
            }
        }
    }
    tracer.setScene(nullptr);
    return true;
}
