/*
 * Scales and sums the constants of material channels, so that a weighted blend is built as one
 * scaled material plus further scaled ones added to it.
 */
#include "scene/material.h"

// A blend must start from a scaled term: a default Material already has index 1, which would be
// added in.
Material& Material::operator+=(const Material& other) {
    emissive.value += other.emissive.value;
    ambient.value += other.ambient.value;
    specular.value += other.specular.value;
    diffuse.value += other.diffuse.value;
    reflective.value += other.reflective.value;
    transmissive.value += other.transmissive.value;
    shininess.value += other.shininess.value;
    index.value += other.index.value;
    return *this;
}

Material operator*(double s, const Material& m) {
    Material result = m;
    result.emissive.value = s * m.emissive.value;
    result.ambient.value = s * m.ambient.value;
    result.specular.value = s * m.specular.value;
    result.diffuse.value = s * m.diffuse.value;
    result.reflective.value = s * m.reflective.value;
    result.transmissive.value = s * m.transmissive.value;
    result.shininess.value = s * m.shininess.value;
    result.index.value = s * m.index.value;
    return result;
}
