// Writes the example scenes' texture images into the folder given as the only argument.
// Every pattern is computed from integer hashes and closed formulas, so the files come out
// the same on every run. PNG and JPEG go through the program's own writer; BMP, PPM and PGM
// are simple enough to write here directly, so that every texture format the tracer reads
// has an example.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "image/image_io.h"

namespace {

struct Rgb {
    double r, g, b;
};

Rgb mix(const Rgb& a, const Rgb& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

unsigned char toByte(double c) {
    return static_cast<unsigned char>(std::clamp(c, 0.0, 255.0) + 0.5);
}

// A picture in file order: row 0 is the top row.
struct Picture {
    int width, height;
    std::vector<unsigned char> rgb;

    Picture(int w, int h) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3) {}

    void set(int x, int y, const Rgb& c) {
        unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        p[0] = toByte(c.r);
        p[1] = toByte(c.g);
        p[2] = toByte(c.b);
    }

    // Rows bottom first, as the program's image writer expects.
    std::vector<unsigned char> bottomFirst() const {
        std::vector<unsigned char> out(rgb.size());
        const size_t row = static_cast<size_t>(width) * 3;
        for (int y = 0; y < height; ++y) {
            std::copy_n(&rgb[y * row], row, &out[(height - 1 - y) * row]);
        }
        return out;
    }
};

uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

double hash01(uint32_t x, uint32_t y, uint32_t seed) { return hash(x, y, seed) / 4294967295.0; }

// Smooth value noise with a period of `period` lattice cells, so textures tile.
double valueNoise(double x, double y, int period, uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const double tx = x - fx, ty = y - fy;
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    auto at = [&](int i, int j) {
        return hash01(((i % period) + period) % period, ((j % period) + period) % period, seed);
    };
    const double top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * sx;
    const double bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

bool writeWithProgram(const std::string& path, const Picture& p, const std::string& extension) {
    const std::vector<unsigned char> pixels = p.bottomFirst();
    return writeImage(path, pixels.data(), p.width, p.height, extension, 92);
}

bool writePpm(const std::string& path, const Picture& p) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << p.width << " " << p.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(p.rgb.data()), static_cast<long>(p.rgb.size()));
    return static_cast<bool>(out);
}

// Grey from the red channel.
bool writePgm(const std::string& path, const Picture& p) {
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << p.width << " " << p.height << "\n255\n";
    for (size_t i = 0; i < p.rgb.size(); i += 3) {
        out.put(static_cast<char>(p.rgb[i]));
    }
    return static_cast<bool>(out);
}

void putLe(std::ofstream& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.put(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

// 24-bit uncompressed BMP: rows bottom first, BGR, each row padded to 4 bytes.
bool writeBmp(const std::string& path, const Picture& p) {
    const uint32_t rowBytes = (p.width * 3 + 3) & ~3u;
    const uint32_t dataBytes = rowBytes * p.height;
    std::ofstream out(path, std::ios::binary);
    out << "BM";
    putLe(out, 54 + dataBytes, 4);
    putLe(out, 0, 4);
    putLe(out, 54, 4);
    putLe(out, 40, 4);
    putLe(out, p.width, 4);
    putLe(out, p.height, 4);
    putLe(out, 1, 2);
    putLe(out, 24, 2);
    putLe(out, 0, 4);
    putLe(out, dataBytes, 4);
    putLe(out, 2835, 4);
    putLe(out, 2835, 4);
    putLe(out, 0, 4);
    putLe(out, 0, 4);
    for (int y = p.height - 1; y >= 0; --y) {
        for (int x = 0; x < p.width; ++x) {
            const unsigned char* c = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
            out.put(static_cast<char>(c[2]));
            out.put(static_cast<char>(c[1]));
            out.put(static_cast<char>(c[0]));
        }
        for (uint32_t pad = p.width * 3; pad < rowBytes; ++pad) {
            out.put(0);
        }
    }
    return static_cast<bool>(out);
}

// Cream and slate squares, 8 x 8.
Picture checker() {
    Picture p(128, 128);
    const Rgb cream{236, 228, 210}, slate{92, 108, 136};
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            p.set(x, y, ((x / 16 + y / 16) % 2) ? slate : cream);
        }
    }
    return p;
}

// Growth rings around a centre outside the picture, wobbled by noise, plus fine grain.
Picture wood() {
    Picture p(256, 256);
    const Rgb dark{112, 66, 34}, light{214, 160, 104};
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const double dx = x + 60.0, dy = (y - 150.0) * 0.6;
            const double wobble = valueNoise(x / 64.0, y / 64.0, 4, 7) * 14.0;
            const double ring =
                0.5 + 0.5 * std::sin((std::sqrt(dx * dx + dy * dy) + wobble) * 0.32);
            const double grain = valueNoise(x / 2.0, y / 24.0, 128, 11) * 0.18;
            p.set(x, y, mix(light, dark, std::pow(ring, 3.0) * 0.8 + grain));
        }
    }
    return p;
}

// Pastel diagonal stripes that tile.
Picture stripes() {
    Picture p(64, 64);
    const Rgb colours[4] = {{244, 177, 131}, {250, 232, 160}, {150, 206, 180}, {140, 170, 220}};
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            p.set(x, y, colours[((x + y) / 8) % 4]);
        }
    }
    return p;
}

// A finer checkerboard for large floors: 32 x 32 squares of 16 pixels.
Picture tiles() {
    Picture p(512, 512);
    const Rgb cream{238, 230, 214}, blue{126, 146, 176};
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            p.set(x, y, ((x / 16 + y / 16) % 2) ? blue : cream);
        }
    }
    return p;
}

// Red bricks of slightly varying shade in light mortar, every other row shifted.
Picture bricks() {
    Picture p(128, 128);
    const Rgb mortar{206, 200, 188}, brick{164, 74, 52};
    for (int y = 0; y < p.height; ++y) {
        const int row = y / 16;
        for (int x = 0; x < p.width; ++x) {
            const int shifted = x + (row % 2) * 16;
            const int column = (shifted / 32) % 4;
            const bool joint = y % 16 < 2 || shifted % 32 < 2;
            if (joint) {
                p.set(x, y, mortar);
                continue;
            }
            const double shade = 0.82 + 0.3 * hash01(column, row, 3);
            const double speck = 0.92 + 0.16 * hash01(x, y, 5);
            p.set(x, y,
                  {brick.r * shade * speck, brick.g * shade * speck, brick.b * shade * speck});
        }
    }
    return p;
}

// Grey squares, dull and glossy by turns, for a shininess map (intensity x 128 is the
// exponent): 0.05 gives about 6, 0.9 about 115.
Picture gloss() {
    Picture p(128, 128);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const double level = ((x / 32 + y / 32) % 2) ? 0.9 : 0.05;
            p.set(x, y, {level * 255, level * 255, level * 255});
        }
    }
    return p;
}

// Grey ripples between 0.8 and 1.0, for an index-of-refraction map.
Picture ripple() {
    Picture p(128, 128);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const double dx = x - 64.0, dy = y - 64.0;
            const double level = 0.9 + 0.1 * std::cos(std::sqrt(dx * dx + dy * dy) * 0.3);
            p.set(x, y, {level * 255, level * 255, level * 255});
        }
    }
    return p;
}

// A stained-glass window: coloured panes in dark leading, for a transmissive map.
Picture stainedGlass() {
    Picture p(128, 128);
    const Rgb lead{20, 20, 24};
    const Rgb panes[5] = {
        {230, 70, 60}, {250, 200, 60}, {70, 170, 90}, {60, 110, 220}, {170, 90, 200}};
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const double dx = x - 63.5, dy = y - 63.5;
            const double r = std::sqrt(dx * dx + dy * dy);
            const double angle = std::atan2(dy, dx);
            const int ringIndex = r < 20 ? 0 : (r < 42 ? 1 : 2);
            const int sector = static_cast<int>(std::floor((angle + M_PI) / (2 * M_PI) * 8.0)) % 8;
            const double ringEdge = std::min(std::abs(r - 20), std::abs(r - 42));
            const double sectorEdge =
                std::abs(std::remainder(angle + M_PI, 2 * M_PI / 8.0)) * std::max(r, 1.0);
            const bool leading = ringEdge < 1.5 || (ringIndex > 0 && sectorEdge < 1.5) || x < 3 ||
                                 y < 3 || x > 124 || y > 124;
            const Rgb& pane = panes[(ringIndex == 0 ? 1 : sector + ringIndex * 3) % 5];
            p.set(x, y, leading ? lead : pane);
        }
    }
    return p;
}

// A sky for emissive backdrops: pale and warm at the bottom (the horizon), blue at the top.
Picture sky() {
    Picture p(16, 256);
    const Rgb horizon{238, 226, 212}, zenith{96, 140, 206};
    for (int y = 0; y < p.height; ++y) {
        const double up = 1.0 - y / 255.0;
        const double t = std::pow(up, 0.6);
        for (int x = 0; x < p.width; ++x) {
            p.set(x, y, mix(horizon, zenith, t));
        }
    }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_textures output-folder\n");
        return 1;
    }
    const std::string dir = argv[1];
    bool ok = true;
    ok &= writeWithProgram(dir + "/checker.png", checker(), ".png");
    ok &= writeWithProgram(dir + "/tiles.png", tiles(), ".png");
    ok &= writeWithProgram(dir + "/wood.jpg", wood(), ".jpg");
    ok &= writeBmp(dir + "/stripes.bmp", stripes());
    ok &= writePpm(dir + "/bricks.ppm", bricks());
    ok &= writeWithProgram(dir + "/gloss.png", gloss(), ".png");
    ok &= writePgm(dir + "/ripple.pgm", ripple());
    ok &= writeWithProgram(dir + "/stained_glass.png", stainedGlass(), ".png");
    ok &= writeWithProgram(dir + "/sky.png", sky(), ".png");
    if (!ok) {
        std::fprintf(stderr, "make_textures: could not write every file into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
