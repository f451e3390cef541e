/*
 * Checks what the tracer's pixel buffer and corner colours hold before any resize, after one to
 * the same size and after one to a new size.
 */
#include <gtest/gtest.h>

#include "tracer/ray_tracer.h"

TEST(RayTracerBuffer, NewTracerHasNoBuffer) {
    RayTracer tracer;
    // Neither null nor zero, so the checks prove that getBuffer writes all three outputs.
    const unsigned char* pixels = reinterpret_cast<const unsigned char*>(1);
    int w = -1, h = -1;
    tracer.getBuffer(pixels, w, h);
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_FALSE(tracer.bufferReady);
    EXPECT_EQ(tracer.aspectRatio(), 1.0);
}

TEST(RayTracerBuffer, SameSizeClearsPixelsButKeepsCorners) {
    RayTracer tracer;
    tracer.resizeBuffer(4, 3);
    const unsigned char* pixels;
    int w, h;
    tracer.getBuffer(pixels, w, h);
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 3);
    // Byte 5 is the last channel of pixel (1, 0): 3 * 1 + 2.
    const_cast<unsigned char*>(pixels)[5] = 200;
    // Corners go one past the pixels each way, so (4, 3) is the last of 5 x 4.
    tracer.cornerColour(4, 3) = Vec3(0.5, 0.25, 1);
    tracer.bufferReady = false;

    tracer.resizeBuffer(4, 3);
    const unsigned char* again;
    tracer.getBuffer(again, w, h);
    EXPECT_EQ(again, pixels);
    EXPECT_EQ(again[5], 0);
    EXPECT_EQ(tracer.cornerColour(4, 3), Vec3(0.5, 0.25, 1));
    EXPECT_TRUE(tracer.bufferReady);
}

TEST(RayTracerBuffer, NewSizeGivesBlackPixelsAndZeroCorners) {
    RayTracer tracer;
    tracer.resizeBuffer(2, 2);
    // A corner carried over to the new size would show up as nonzero below.
    tracer.cornerColour(1, 1) = Vec3(1, 1, 1);
    tracer.resizeBuffer(5, 2);
    const unsigned char* pixels;
    int w, h;
    tracer.getBuffer(pixels, w, h);
    ASSERT_EQ(w, 5);
    ASSERT_EQ(h, 2);
    for (int i = 0; i < 5 * 2 * 3; ++i) {
        EXPECT_EQ(pixels[i], 0) << i;
    }
    for (int j = 0; j <= 2; ++j) {
        for (int i = 0; i <= 5; ++i) {
            EXPECT_EQ(tracer.cornerColour(i, j), Vec3(0, 0, 0));
        }
    }
}
