/*
 * Turns glTF bytes into a Model the engine can draw, or into a magenta placeholder box that
 * carries the error. LoadBytes checks the size and header, lets tinygltf parse, then has Builder
 * fill textures, materials, meshes, nodes, skins and animations in that order, since later parts
 * are checked against earlier ones. Vertex and key data pass through AccessorReader, which checks
 * bounds and spends one element budget for the whole file. A ModelError gives up the file, while
 * lesser faults are added to errors and loading goes on. Geometry, poses and keys are mirrored in
 * X on the way in.
 */
#include "engine/model/Model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "engine/anim/Rig.h"
#include "engine/base/Log.h"
#include "engine/io/Paths.h"

// tinygltf decodes pictures through stb_image (Debian's libstb carries its implementation);
// pictures are decoded here instead, so a bad one costs one texture and not the whole file.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <tiny_gltf.h>
#pragma GCC diagnostic pop

#include "stb_image.h"

namespace nw {

namespace {

// A fault that makes the whole file unusable; caught in LoadFromMemory.
struct ModelError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// glTF is right-handed, and negating X turns it left-handed. All three overloads must describe
// this same reflection, or meshes, nodes and skins drift apart.
Vector3 MirrorX(Vector3 v) { return {-v.x, v.y, v.z}; }
// Reflecting in X keeps turns about X and reverses turns about Y and Z, so only y and z change
// sign.
Quaternion MirrorX(Quaternion q) { return {q.x, -q.y, -q.z, q.w}; }
// Equals F * in * F with F = diag(-1, 1, 1). The first row and column are negated and m[0][0],
// negated twice, stays as it was. Products survive the change: mirroring A * B gives the same as
// multiplying the mirrored A and B.
Matrix4x4 MirrorX(const Matrix4x4& in) {
    Matrix4x4 m = in;
    for (int i = 1; i < 4; ++i) {
        m.m[0][i] = -m.m[0][i];
        m.m[i][0] = -m.m[i][0];
    }
    return m;
}

// Each branch divides by four times one quaternion component and picks a component that is not
// near zero. Identity has trace 3, so s = 4 and w = 1. A half turn about X has diagonal (1, -1,
// -1) and trace -1, where w is 0; the second branch then gives s = 4 and x = 1.
Quaternion FromRotationMatrix(const float r[3][3]) {  // r[col][row], orthonormal
    auto at = [&](int row, int col) { return r[col][row]; };
    Quaternion q;
    const float trace = at(0, 0) + at(1, 1) + at(2, 2);
    if (trace > 0) {
        const float s = std::sqrt(trace + 1.0f) * 2;
        q = {(at(2, 1) - at(1, 2)) / s, (at(0, 2) - at(2, 0)) / s, (at(1, 0) - at(0, 1)) / s, 0.25f * s};
    } else if (at(0, 0) > at(1, 1) && at(0, 0) > at(2, 2)) {
        const float s = std::sqrt(1.0f + at(0, 0) - at(1, 1) - at(2, 2)) * 2;
        q = {0.25f * s, (at(0, 1) + at(1, 0)) / s, (at(0, 2) + at(2, 0)) / s, (at(2, 1) - at(1, 2)) / s};
    } else if (at(1, 1) > at(2, 2)) {
        const float s = std::sqrt(1.0f + at(1, 1) - at(0, 0) - at(2, 2)) * 2;
        q = {(at(0, 1) + at(1, 0)) / s, 0.25f * s, (at(1, 2) + at(2, 1)) / s, (at(0, 2) - at(2, 0)) / s};
    } else {
        const float s = std::sqrt(1.0f + at(2, 2) - at(0, 0) - at(1, 1)) * 2;
        q = {(at(0, 2) + at(2, 0)) / s, (at(1, 2) + at(2, 1)) / s, 0.25f * s, (at(1, 0) - at(0, 1)) / s};
    }
    return q.normalized();
}

// Splits an affine matrix into translation, rotation and scale. The scale of each axis is the
// length of its column, and the rotation is what remains after dividing the length out. Shear has
// no place in the result and is lost.
void Decompose(const Matrix4x4& m, Vector3& t, Quaternion& q, Vector3& s) {
    t = {m.m[3][0], m.m[3][1], m.m[3][2]};
    float r[3][3];
    for (int c = 0; c < 3; ++c) {
        const float len = std::sqrt(m.m[c][0] * m.m[c][0] + m.m[c][1] * m.m[c][1] + m.m[c][2] * m.m[c][2]);
        (c == 0 ? s.x : c == 1 ? s.y : s.z) = len;
        // A collapsed axis becomes a zero column instead of a division by almost nothing.
        for (int k = 0; k < 3; ++k) r[c][k] = len > 1e-8f ? m.m[c][k] / len : 0.0f;
    }
    // A mirrored matrix keeps its handedness in the scale.
    const float det = r[0][0] * (r[1][1] * r[2][2] - r[2][1] * r[1][2]) - r[1][0] * (r[0][1] * r[2][2] - r[2][1] * r[0][2]) +
                      r[2][0] * (r[0][1] * r[1][2] - r[1][1] * r[0][2]);
    // A quaternion cannot hold a reflection, so it is moved into x whichever axis was flipped. For
    // diag(1, 1, -1) the scale becomes (-1, 1, 1) and the rotation diag(-1, 1, -1), a half turn
    // about Y; their product is the input again.
    if (det < 0) {
        s.x = -s.x;
        for (int k = 0; k < 3; ++k) r[0][k] = -r[0][k];
    }
    q = FromRotationMatrix(r);
}

// Reads accessors with every offset checked against its buffer.
class AccessorReader {
public:
    // Keeps references to the parsed file and its name, so both must outlive the reader. The
    // budget counts elements over all reads made through this one object.
    AccessorReader(const tinygltf::Model& gltf, const std::string& file, size_t budget)
        : gltf_(gltf), file_(file), budget_(budget) {}

    // Components as floats (normalised integers scaled to 0..1), `want` components per element.
    std::vector<float> Floats(int index, int want, const char* what, size_t maxCount) const {
        // The result is one flat array: component c of element e is at e * want + c. An element
        // count or component layout the caller did not ask for ends the load.
        const tinygltf::Accessor& acc = Get(index, what);
        const int comps = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(acc.type));
        if (comps != want)
            throw ModelError(file_ + ": " + what + " accessor " + std::to_string(index) + " has " + std::to_string(comps) +
                             " components per element, expected " + std::to_string(want));
        std::vector<float> out(acc.count * static_cast<size_t>(comps));
        Walk(acc, index, what, maxCount, [&](const unsigned char* p, size_t e) {
            for (int c = 0; c < comps; ++c) out[e * comps + c] = Component(acc, p, c);
        });
        return out;
    }

    // Integer components (indices, joints); floats are refused.
    std::vector<uint32_t> Integers(int index, int want, const char* what, size_t maxCount) const {
        const tinygltf::Accessor& acc = Get(index, what);
        const int comps = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(acc.type));
        // A float array is refused rather than rounded, since a fractional index or joint number
        // has no meaning.
        if (comps != want || acc.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT)
            throw ModelError(file_ + ": " + what + " accessor " + std::to_string(index) + " is not " + std::to_string(want) +
                             " integer component(s) per element");
        std::vector<uint32_t> out(acc.count * static_cast<size_t>(comps));
        Walk(acc, index, what, maxCount, [&](const unsigned char* p, size_t e) {
            for (int c = 0; c < comps; ++c) out[e * comps + c] = Integer(acc, p, c);
        });
        return out;
    }

    // Looks only at the accessor's header, so it costs nothing from the budget and says nothing
    // about whether the data is really there.
    size_t Count(int index, const char* what) const { return Get(index, what).count; }

private:
    // The one gate from an index in the file to an accessor; the sign is tested before the cast,
    // which would turn -1 into a huge number.
    const tinygltf::Accessor& Get(int index, const char* what) const {
        if (index < 0 || static_cast<size_t>(index) >= gltf_.accessors.size())
            throw ModelError(file_ + ": " + what + " names accessor " + std::to_string(index) + ", which does not exist");
        return gltf_.accessors[static_cast<size_t>(index)];
    }

    // 0 stands for an unknown type, which Walk refuses before it touches any data.
    static int ComponentBytes(int type) {
        switch (type) {
            case TINYGLTF_COMPONENT_TYPE_BYTE:
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
            case TINYGLTF_COMPONENT_TYPE_SHORT:
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
            case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
            default: return 0;
        }
    }

    // Values are copied out with memcpy because the file gives no promise of alignment. With the
    // normalized flag, unsigned types map to 0..1 and signed ones to -1..1; without it, the plain
    // number is converted.
    static float Component(const tinygltf::Accessor& acc, const unsigned char* p, int c) {
        const bool norm = acc.normalized;
        switch (acc.componentType) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                float f;
                std::memcpy(&f, p + c * 4, 4);
                // A NaN or infinity reads as 0 so that it cannot spread into bounds, weights or
                // poses.
                return std::isfinite(f) ? f : 0.0f;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return norm ? p[c] / 255.0f : p[c];
            case TINYGLTF_COMPONENT_TYPE_BYTE: {
                const auto v = static_cast<int8_t>(p[c]);
                // The signed range is lopsided: -128 / 127 is about -1.008, so the lowest value is
                // raised to -1.
                return norm ? std::max(v / 127.0f, -1.0f) : v;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                uint16_t v;
                std::memcpy(&v, p + c * 2, 2);
                return norm ? v / 65535.0f : v;
            }
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                int16_t v;
                std::memcpy(&v, p + c * 2, 2);
                return norm ? std::max(v / 32767.0f, -1.0f) : v;
            }
            default: return 0.0f;
        }
    }

    // Signed types are read as their bit pattern, so a stored byte of -1 comes back as 255.
    // Callers check the range of what they get.
    static uint32_t Integer(const tinygltf::Accessor& acc, const unsigned char* p, int c) {
        switch (acc.componentType) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            case TINYGLTF_COMPONENT_TYPE_BYTE: return p[c];
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                uint16_t v;
                std::memcpy(&v, p + c * 2, 2);
                return v;
            }
            // Only 4-byte unsigned integers arrive here: Integers has refused floats, and Walk has
            // refused types of unknown size.
            default: {
                uint32_t v;
                std::memcpy(&v, p + c * 4, 4);
                return v;
            }
        }
    }

    // Checks an accessor against its view and the view against its buffer, then calls `each` with
    // the first byte and the number of every element. All checks come before the first call, so
    // the callbacks read without testing bounds themselves.
    void Walk(const tinygltf::Accessor& acc, int index, const char* what, size_t maxCount,
              const std::function<void(const unsigned char*, size_t)>& each) const {
        const std::string where = file_ + ": " + what + " accessor " + std::to_string(index);
        if (acc.sparse.isSparse) throw ModelError(where + " is sparse, which this engine does not read");
        if (acc.count > maxCount)
            throw ModelError(where + " has " + std::to_string(acc.count) + " elements, more than the limit " +
                             std::to_string(maxCount));
        // maxCount limits one array and the budget limits their sum, so many arrays of allowed
        // size still cannot add up without end. Comparing first also keeps the unsigned
        // subtraction below from wrapping.
        if (acc.count > budget_)
            throw ModelError(file_ + ": the file asks for more data than the limit (" + what + " accessor " +
                             std::to_string(index) + ")");
        budget_ -= acc.count;
        const int cbytes = ComponentBytes(acc.componentType);
        const int comps = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(acc.type));
        if (cbytes == 0 || comps <= 0) throw ModelError(where + " has an unknown component type");
        if (acc.bufferView < 0 || static_cast<size_t>(acc.bufferView) >= gltf_.bufferViews.size())
            throw ModelError(where + " has no buffer view");
        const tinygltf::BufferView& view = gltf_.bufferViews[static_cast<size_t>(acc.bufferView)];
        if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= gltf_.buffers.size())
            throw ModelError(where + ": its buffer view names a buffer that does not exist");
        const std::vector<unsigned char>& data = gltf_.buffers[static_cast<size_t>(view.buffer)].data;
        const size_t elem = static_cast<size_t>(cbytes) * static_cast<size_t>(comps);
        // A stride of 0 means the elements are packed: three floats then sit 12 bytes apart. A
        // larger stride means other attributes are interleaved between them.
        const size_t stride = view.byteStride ? view.byteStride : elem;
        if (stride < elem) throw ModelError(where + " has a stride smaller than one element");
        // Written as a subtraction because byteOffset + byteLength could wrap around and appear to
        // fit.
        if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset)
            throw ModelError(where + ": its buffer view reaches past the end of the buffer (the file may be truncated)");
        // An empty array has to leave before the next test, where count - 1 would wrap to the
        // largest size_t.
        if (acc.count == 0) return;
        // offset + stride * (count - 1) + elem <= view length, without overflowing
        if (acc.byteOffset > view.byteLength || elem > view.byteLength - acc.byteOffset ||
            (acc.count - 1) > (view.byteLength - acc.byteOffset - elem) / stride)
            throw ModelError(where + " reads past the end of its buffer view (the file may be truncated)");
        // With a 40-byte view, offset 0 and 12-byte elements packed, (40 - 12) / 12 = 2, so count
        // - 1 may be at most 2. Three elements end at byte 36; a fourth would end at 48 and has
        // been refused.
        const unsigned char* base = data.data() + view.byteOffset + acc.byteOffset;
        for (size_t e = 0; e < acc.count; ++e) each(base + e * stride, e);
    }

    const tinygltf::Model& gltf_;
    const std::string& file_;
    // Mutable because the read methods are const yet each read uses some of it up.
    mutable size_t budget_;
};

// Builds a square RGBA picture of 4-pixel squares, magenta and a dark shade of it, fully opaque.
std::vector<uint8_t> Checker(int side) {
    std::vector<uint8_t> px(static_cast<size_t>(side) * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Squares whose column and row numbers add up to an even number are bright. Pixel (5,
            // 0) is in column 1, row 0, so it is dark; (5, 4) is in column 1, row 1, so it is
            // bright.
            const bool on = ((x / 4) + (y / 4)) % 2 == 0;
            uint8_t* p = &px[(static_cast<size_t>(y) * side + x) * 4];
            p[0] = on ? 255 : 40;
            p[1] = 0;
            p[2] = on ? 255 : 40;
            p[3] = 255;
        }
    return px;
}

// Image bytes are kept undecoded by tinygltf; they are decoded below.
bool KeepImageBytes(tinygltf::Image* image, const int, std::string*, std::string*, int, int, const unsigned char* bytes,
                    int size, void*) {
    // Copied, because the bytes belong to tinygltf and are only lent for the call. Returning true
    // even for a broken picture leaves the verdict to DecodeTexture.
    image->image.assign(bytes, bytes + size);
    image->width = -1;
    image->height = -1;
    image->as_is = true;
    return true;
}

// Returns a texture even on failure, which keeps model textures and glTF images at the same index;
// TextureImage depends on that. A failure adds one message and costs only this picture.
ModelTexture DecodeTexture(const tinygltf::Image& img, size_t index, const std::string& file, const ModelLimits& limits,
                           size_t& pixelsLeft, std::vector<std::string>& errors) {
    ModelTexture t;
    t.name = img.name.empty() ? "image " + std::to_string(index) : img.name;
    // Fills t with the checker and returns it, so each failing test below can leave with a single
    // return.
    auto fail = [&](const std::string& why) {
        errors.push_back(file + ": texture '" + t.name + "' " + why + "; drawn as a magenta checker");
        t.width = t.height = 16;
        t.rgba = Checker(16);
        t.placeholder = true;
        return t;
    };
    if (img.image.empty()) return fail("has no picture data (external pictures are not read)");
    int w = 0, h = 0, n = 0;
    const int size = static_cast<int>(img.image.size());
    // Reads only the picture's header. The size can thus be judged before any memory is spent on
    // the pixels, which matters because a tiny file may declare a huge picture.
    if (!stbi_info_from_memory(img.image.data(), size, &w, &h, &n)) {
        // stb may have no reason to give, and building a std::string from a null pointer is
        // undefined.
        const char* why = stbi_failure_reason();
        return fail(std::string("is not a picture (") + (why ? why : "unknown format") + ")");
    }
    if (w <= 0 || h <= 0 || w > limits.maxTextureSide || h > limits.maxTextureSide)
        return fail("is " + std::to_string(w) + "x" + std::to_string(h) + ", outside 1.." +
                    std::to_string(limits.maxTextureSide));
    // Widened before multiplying, since the product of two ints could overflow.
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (pixels > pixelsLeft) return fail("would take the model's textures past their pixel limit");
    // Charged before decoding, so a picture that then fails to decode still uses up its share.
    pixelsLeft -= pixels;
    // The last argument asks for four channels whatever the file holds; n receives the file's own
    // count and is not used afterwards. The buffer is stb's and has to go back through
    // stbi_image_free.
    unsigned char* px = stbi_load_from_memory(img.image.data(), size, &w, &h, &n, 4);
    if (!px) {
        const char* why = stbi_failure_reason();
        return fail(std::string("cannot be decoded (") + (why ? why : "corrupt data") + ")");
    }
    t.width = w;
    t.height = h;
    t.rgba.assign(px, px + static_cast<size_t>(w) * h * 4);
    stbi_image_free(px);
    return t;
}

// .gltf files may name buffers beside them; reads stay inside the file's folder.
struct FsGuard {
    // Empty when the model came from memory, in which case every file read is refused.
    std::filesystem::path folder;
    size_t maxBytes = 0;
};

// Both paths are resolved first, which removes ".." and follows links, and the folder must then be
// a leading part of the path. Parts are compared whole: /a/bc/x is not inside /a/b, although the
// text starts the same.
bool InsideFolder(const std::string& path, const FsGuard& g) {
    if (g.folder.empty()) return false;
    std::error_code ec;
    const auto full = std::filesystem::weakly_canonical(path, ec);
    const auto base = std::filesystem::weakly_canonical(g.folder, ec);
    if (ec) return false;
    // The form with both ends given stops at the shorter path, so a path shorter than the folder
    // leaves b before the end and is refused.
    auto [b, f] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
    return b == base.end();
}

// Existence is answered plainly, so a file outside the folder is refused by the read with a
// message saying so.
bool GuardedExists(const std::string& path, void*) {
    // The error_code form answers false on a fault instead of throwing through tinygltf.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}
// Names are taken literally: no home folder or environment variable is filled in.
std::string GuardedExpand(const std::string& path, void*) { return path; }
// tinygltf calls this for buffers kept in separate files. Messages are appended to err, which
// LoadBytes puts into the placeholder's error text.
bool GuardedRead(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
    const FsGuard& g = *static_cast<FsGuard*>(user);
    if (!InsideFolder(path, g)) {
        if (err) *err += "the file names '" + path + "', outside its own folder; ";
        return false;
    }
    std::error_code ec;
    // The size is asked for first so that an oversized file is turned down before its contents are
    // read.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > g.maxBytes) {
        if (err) *err += "cannot read '" + path + "' (missing or larger than the limit); ";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return static_cast<bool>(in) || in.eof();
}
// Fills the write slot of tinygltf's callback set, so nothing can be written through this loader.
bool RefuseWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "models are read-only; ";
    return false;
}

// Converts one parsed glTF into one Model and is used once: Build appends to the model's lists and
// does not clear them. A ModelError leaves the model half filled, to be thrown away by the caller.
class Builder {
public:
    // The reader keeps a reference to m.file, so the name has to be set already and must not
    // change while building.
    Builder(const tinygltf::Model& g, Model& m, const ModelLimits& l)
        : gltf_(g), model_(m), limits_(l), read_(g, m.file, l.maxTotalElements) {}

    void Build() {
        const std::string& file = model_.file;
        // Tested before anything else so that a file with too many nodes fails before its pictures
        // are decoded.
        if (gltf_.nodes.size() > static_cast<size_t>(limits_.maxNodes))
            throw ModelError(file + ": " + std::to_string(gltf_.nodes.size()) + " nodes, more than the limit " +
                             std::to_string(limits_.maxNodes));
        // One allowance for all pictures: an early large one can leave too little for those after
        // it, which then become checkers.
        size_t pixelsLeft = limits_.maxTexturePixels;
        for (size_t i = 0; i < gltf_.images.size(); ++i)
            model_.textures.push_back(DecodeTexture(gltf_.images[i], i, file, limits_, pixelsLeft, model_.errors));
        for (const auto& mat : gltf_.materials) model_.materials.push_back(Material(mat));
        for (size_t i = 0; i < gltf_.meshes.size(); ++i) model_.meshes.push_back(Mesh(gltf_.meshes[i], i));
        // Has to follow the meshes, whose count it checks against, and come before the skins and
        // animations, which look up nodes by index.
        Nodes();
        for (size_t i = 0; i < gltf_.skins.size(); ++i) model_.skins.push_back(Skin(gltf_.skins[i], i));
        for (size_t i = 0; i < gltf_.animations.size(); ++i) model_.animations.push_back(Animation(gltf_.animations[i], i));
    }

private:
    // glTF reaches a picture in two steps: the material names a texture, and the texture names an
    // image. If texture 2 has source 0, the result for 2 is 0, an index into model_.textures. A
    // negative index means the material has no such map and gives -1 without a message; a broken
    // link gives -1 with one.
    int TextureImage(int textureIndex, const char* what) {
        if (textureIndex < 0) return -1;
        if (static_cast<size_t>(textureIndex) >= gltf_.textures.size()) {
            model_.errors.push_back(model_.file + ": " + what + " names texture " + std::to_string(textureIndex) +
                                    ", which does not exist");
            return -1;
        }
        const int source = gltf_.textures[static_cast<size_t>(textureIndex)].source;
        if (source < 0 || static_cast<size_t>(source) >= model_.textures.size()) {
            model_.errors.push_back(model_.file + ": texture " + std::to_string(textureIndex) + " has no picture");
            return -1;
        }
        return source;
    }

    // A colour list of the wrong length is ignored and leaves ModelMaterial's own default in
    // place. Broken texture links cost just that one map.
    ModelMaterial Material(const tinygltf::Material& mat) {
        ModelMaterial m;
        m.name = mat.name;
        const auto& pbr = mat.pbrMetallicRoughness;
        if (pbr.baseColorFactor.size() == 4)
            m.baseColor = {static_cast<float>(pbr.baseColorFactor[0]), static_cast<float>(pbr.baseColorFactor[1]),
                           static_cast<float>(pbr.baseColorFactor[2]), static_cast<float>(pbr.baseColorFactor[3])};
        m.metallic = std::clamp(static_cast<float>(pbr.metallicFactor), 0.0f, 1.0f);
        m.roughness = std::clamp(static_cast<float>(pbr.roughnessFactor), 0.0f, 1.0f);
        if (mat.emissiveFactor.size() == 3)
            m.emissive = {static_cast<float>(mat.emissiveFactor[0]), static_cast<float>(mat.emissiveFactor[1]),
                          static_cast<float>(mat.emissiveFactor[2])};
        // Anything other than BLEND or MASK, including an unknown word, is drawn opaque, which is
        // also glTF's default.
        m.alphaMode = mat.alphaMode == "BLEND" ? ModelAlphaMode::Blend
                      : mat.alphaMode == "MASK" ? ModelAlphaMode::Mask
                                                : ModelAlphaMode::Opaque;
        m.alphaCutoff = static_cast<float>(mat.alphaCutoff);
        m.doubleSided = mat.doubleSided;
        m.albedoTexture = TextureImage(pbr.baseColorTexture.index, "base colour");
        m.metallicRoughnessTexture = TextureImage(pbr.metallicRoughnessTexture.index, "metallic-roughness");
        m.normalTexture = TextureImage(mat.normalTexture.index, "normal map");
        m.normalScale = static_cast<float>(mat.normalTexture.scale);
        m.occlusionTexture = TextureImage(mat.occlusionTexture.index, "occlusion");
        m.occlusionStrength = static_cast<float>(mat.occlusionTexture.strength);
        m.emissiveTexture = TextureImage(mat.emissiveTexture.index, "emission");
        return m;
    }

    // Each primitive is read, checked and mirrored by itself. Its attribute arrays are either
    // empty or exactly as long as positions, so later code can use one vertex index for all of
    // them.
    ModelMesh Mesh(const tinygltf::Mesh& mesh, size_t meshIndex) {
        ModelMesh out;
        out.name = mesh.name;
        for (size_t pi = 0; pi < mesh.primitives.size(); ++pi) {
            const auto& prim = mesh.primitives[pi];
            const std::string where = "mesh '" + mesh.name + "' (" + std::to_string(meshIndex) + ") primitive " + std::to_string(pi);
            // A mode of -1 counts as a triangle list. A skipped primitive leaves no gap, so
            // positions in out.primitives can differ from the numbers in the file.
            if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) {
                model_.errors.push_back(model_.file + ": " + where + " is not a triangle list; skipped");
                continue;
            }
            // Gives -1 for an absent attribute, the same value the tests below treat as "not
            // there".
            auto attr = [&](const char* name) {
                auto it = prim.attributes.find(name);
                return it == prim.attributes.end() ? -1 : it->second;
            };
            const int posIndex = attr("POSITION");
            if (posIndex < 0) throw ModelError(model_.file + ": " + where + " has no positions");
            ModelPrimitive p;
            // The number of positions sets the vertex count; every other attribute has to match
            // it.
            const size_t n = read_.Count(posIndex, "POSITION");
            const auto pos = read_.Floats(posIndex, 3, "POSITION", limits_.maxVertices);
            p.positions.resize(n);
            for (size_t i = 0; i < n; ++i) p.positions[i] = MirrorX(Vector3{pos[i * 3], pos[i * 3 + 1], pos[i * 3 + 2]});
            // The loops below read n elements from each array, so a shorter one would be read past
            // its end. A longer one is refused as well, because it no longer says which value
            // belongs to which vertex.
            auto sameCount = [&](int index, const char* what) {
                if (read_.Count(index, what) != n)
                    throw ModelError(model_.file + ": " + where + " has " + std::to_string(read_.Count(index, what)) + " " +
                                     what + " values for " + std::to_string(n) + " positions");
            };
            // Without normals the list stays empty; none are computed here.
            if (int a = attr("NORMAL"); a >= 0) {
                sameCount(a, "NORMAL");
                const auto v = read_.Floats(a, 3, "NORMAL", limits_.maxVertices);
                p.normals.resize(n);
                for (size_t i = 0; i < n; ++i) p.normals[i] = MirrorX(Vector3{v[i * 3], v[i * 3 + 1], v[i * 3 + 2]});
            }
            if (int a = attr("TEXCOORD_0"); a >= 0) {
                sameCount(a, "TEXCOORD_0");
                const auto v = read_.Floats(a, 2, "TEXCOORD_0", limits_.maxVertices);
                p.uvs.resize(n);
                for (size_t i = 0; i < n; ++i) p.uvs[i] = {v[i * 2], v[i * 2 + 1]};
            }
            if (int a = attr("TANGENT"); a >= 0) {
                sameCount(a, "TANGENT");
                const auto v = read_.Floats(a, 4, "TANGENT", limits_.maxVertices);
                p.tangents.resize(n);
                // w is the sign used to build the bitangent from normal and tangent. A reflection
                // reverses a cross product, so w has to flip along with x or normal maps would
                // look inverted along one direction.
                for (size_t i = 0; i < n; ++i) p.tangents[i] = {-v[i * 4], v[i * 4 + 1], v[i * 4 + 2], -v[i * 4 + 3]};
            }
            const int ja = attr("JOINTS_0"), wa = attr("WEIGHTS_0");
            // Joints without weights, or weights without joints, are of no use, so the primitive
            // is then left unskinned.
            if (ja >= 0 && wa >= 0) {
                sameCount(ja, "JOINTS_0");
                sameCount(wa, "WEIGHTS_0");
                const auto j = read_.Integers(ja, 4, "JOINTS_0", limits_.maxVertices);
                const auto w = read_.Floats(wa, 4, "WEIGHTS_0", limits_.maxVertices);
                p.joints.resize(n);
                p.weights.resize(n);
                for (size_t i = 0; i < n; ++i) {
                    Vector4 wt{w[i * 4], w[i * 4 + 1], w[i * 4 + 2], w[i * 4 + 3]};
                    const float sum = wt.x + wt.y + wt.z + wt.w;
                    // Scales the weights to a sum of 1, since any other sum would grow or shrink
                    // the skinned vertex: (2, 1, 1, 0) becomes (0.5, 0.25, 0.25, 0). When all are
                    // about zero the vertex follows its first joint fully instead of being divided
                    // by zero.
                    if (sum > 1e-6f) wt = {wt.x / sum, wt.y / sum, wt.z / sum, wt.w / sum};
                    else wt = {1, 0, 0, 0};
                    p.weights[i] = wt;
                    for (int c = 0; c < 4; ++c) {
                        const uint32_t jv = j[i * 4 + c];
                        // Tested on the full 32-bit value, because the narrowing to 16 bits below
                        // would turn 65536 into 0.
                        if (jv >= static_cast<uint32_t>(kMaxSkinJoints))
                            throw ModelError(model_.file + ": " + where + " uses joint " + std::to_string(jv) +
                                             ", beyond the bone limit of " + std::to_string(kMaxSkinJoints));
                        p.joints[i][static_cast<size_t>(c)] = static_cast<uint16_t>(jv);
                    }
                }
            }
            if (prim.indices >= 0) {
                // Vertices are shared between triangles, so an index list may be longer than the
                // vertex list; up to eight times the vertex limit is accepted.
                auto idx = read_.Integers(prim.indices, 1, "indices", limits_.maxVertices * 8);
                // One bad index makes the whole file unusable, as it would fetch a vertex outside
                // the arrays.
                for (uint32_t v : idx)
                    if (v >= n)
                        throw ModelError(model_.file + ": " + where + " has index " + std::to_string(v) + " past its " +
                                         std::to_string(n) + " vertices");
                p.indices = std::move(idx);
            } else {
                // Without an index list the vertices are used in order, three per triangle;
                // writing 0..n-1 lets the rest of the code treat both kinds alike.
                p.indices.resize(n);
                for (size_t i = 0; i < n; ++i) p.indices[i] = static_cast<uint32_t>(i);
            }
            // Drops an incomplete last triangle: 8 indices become 6. The swap below steps by three
            // and would otherwise run past the end.
            p.indices.resize(p.indices.size() / 3 * 3);
            // Mirroring turned every triangle inside out, so (0, 1, 2) becomes (0, 2, 1) to face
            // outwards again.
            for (size_t i = 0; i < p.indices.size(); i += 3) std::swap(p.indices[i + 1], p.indices[i + 2]);
            // With no material, or one that does not exist, the field keeps its default; only the
            // second case is reported.
            if (prim.material >= 0 && static_cast<size_t>(prim.material) < model_.materials.size()) p.material = prim.material;
            else if (prim.material >= 0)
                model_.errors.push_back(model_.file + ": " + where + " names material " + std::to_string(prim.material) +
                                        ", which does not exist; drawn grey");
            if (!p.positions.empty()) {
                // Starts from the first vertex and not from zero, so a mesh far from the origin
                // does not get a box stretched back to it. The positions are already mirrored, so
                // the bounds are too.
                p.boundsMin = p.boundsMax = p.positions[0];
                for (const Vector3& v : p.positions) {
                    p.boundsMin = {std::min(p.boundsMin.x, v.x), std::min(p.boundsMin.y, v.y), std::min(p.boundsMin.z, v.z)};
                    p.boundsMax = {std::max(p.boundsMax.x, v.x), std::max(p.boundsMax.y, v.y), std::max(p.boundsMax.z, v.z)};
                }
            }
            out.primitives.push_back(std::move(p));
        }
        return out;
    }

    // Works in three passes: fill every node and link children to parents, check the depth of the
    // links, then choose the roots. The code that later walks parent links relies on the middle
    // pass having ruled out loops.
    void Nodes() {
        const std::string& file = model_.file;
        // Sized once up front because a node may name a child that comes later in the list, and
        // because n and child are references that a growing vector would break.
        model_.nodes.resize(gltf_.nodes.size());
        for (size_t i = 0; i < gltf_.nodes.size(); ++i) {
            const auto& g = gltf_.nodes[i];
            ModelNode& n = model_.nodes[i];
            // A made-up name such as "node 3" keeps unnamed nodes apart in paths and in error
            // messages.
            n.name = g.name.empty() ? "node " + std::to_string(i) : g.name;
            // A full matrix takes precedence over separate values. It is split up because
            // ModelNode stores position, rotation and scale.
            if (g.matrix.size() == 16) {
                Matrix4x4 m;
                for (int c = 0; c < 4; ++c)
                    for (int r = 0; r < 4; ++r) m.m[c][r] = static_cast<float>(g.matrix[static_cast<size_t>(c * 4 + r)]);
                Vector3 t, s;
                Quaternion q;
                Decompose(m, t, q, s);
                n.position = t;
                n.rotation = q;
                n.scale = s;
            } else {
                if (g.translation.size() == 3)
                    n.position = {static_cast<float>(g.translation[0]), static_cast<float>(g.translation[1]),
                                  static_cast<float>(g.translation[2])};
                // glTF stores x, y, z, w in that order. Normalising removes rounding left by the
                // exporter, which would otherwise add scale to the rotation.
                if (g.rotation.size() == 4)
                    n.rotation = Quaternion{static_cast<float>(g.rotation[0]), static_cast<float>(g.rotation[1]),
                                            static_cast<float>(g.rotation[2]), static_cast<float>(g.rotation[3])}
                                     .normalized();
                if (g.scale.size() == 3)
                    n.scale = {static_cast<float>(g.scale[0]), static_cast<float>(g.scale[1]), static_cast<float>(g.scale[2])};
            }
            // Done once for both forms of input. The scale needs no change: sign flips before and
            // after a diagonal matrix cancel out.
            n.position = MirrorX(n.position);
            n.rotation = MirrorX(n.rotation);
            if (g.mesh >= 0) {
                if (static_cast<size_t>(g.mesh) >= model_.meshes.size())
                    throw ModelError(file + ": node '" + n.name + "' names mesh " + std::to_string(g.mesh) + ", which does not exist");
                n.mesh = g.mesh;
            }
            // Checked against the glTF list because model_.skins is still empty at this point.
            if (g.skin >= 0) {
                if (static_cast<size_t>(g.skin) >= gltf_.skins.size())
                    throw ModelError(file + ": node '" + n.name + "' names skin " + std::to_string(g.skin) + ", which does not exist");
                n.skin = g.skin;
            }
            for (int c : g.children) {
                if (c < 0 || static_cast<size_t>(c) >= gltf_.nodes.size())
                    throw ModelError(file + ": node '" + n.name + "' has child " + std::to_string(c) + ", which does not exist");
                ModelNode& child = model_.nodes[static_cast<size_t>(c)];
                // Children that already have a parent are refused, which also catches a node
                // listed twice by the same parent. Each node thus has at most one parent, and a
                // walk upwards has a single path.
                if (child.parent != -1 || static_cast<size_t>(c) == i)
                    throw ModelError(file + ": node " + std::to_string(c) + " has more than one parent or is its own child");
                child.parent = static_cast<int>(i);
                n.children.push_back(c);
            }
        }
        // Depth and cycles: walk up from each node.
        for (size_t i = 0; i < model_.nodes.size(); ++i) {
            // Two nodes that are each other's child pass the single-parent test, yet the walk up
            // from them never reaches -1. The counter ends it: exactly maxDepth ancestors are
            // allowed, and one more throws.
            int depth = 0;
            for (int p = model_.nodes[i].parent; p != -1; p = model_.nodes[static_cast<size_t>(p)].parent)
                if (++depth > limits_.maxDepth)
                    throw ModelError(file + ": the node hierarchy is deeper than " + std::to_string(limits_.maxDepth) +
                                     " levels or loops back on itself (at node '" + model_.nodes[i].name + "')");
        }
        // Without a default scene the first one is used.
        const int sceneIndex = gltf_.defaultScene >= 0 ? gltf_.defaultScene : 0;
        if (static_cast<size_t>(sceneIndex) < gltf_.scenes.size()) {
            // Entries with a bad index or with a parent are left out quietly; a node below another
            // root would otherwise be visited twice.
            for (int r : gltf_.scenes[static_cast<size_t>(sceneIndex)].nodes)
                if (r >= 0 && static_cast<size_t>(r) < model_.nodes.size() && model_.nodes[static_cast<size_t>(r)].parent == -1)
                    model_.roots.push_back(r);
        } else {
            // A file without the chosen scene still shows everything: each node without a parent
            // becomes a root.
            for (size_t i = 0; i < model_.nodes.size(); ++i)
                if (model_.nodes[i].parent == -1) model_.roots.push_back(static_cast<int>(i));
        }
    }

    // The order of joints is kept as it is, since the joint numbers stored in the vertices are
    // positions in this list and not node numbers.
    ModelSkin Skin(const tinygltf::Skin& skin, size_t index) {
        const std::string& file = model_.file;
        ModelSkin s;
        s.name = skin.name.empty() ? "skin " + std::to_string(index) : skin.name;
        if (skin.joints.size() > static_cast<size_t>(kMaxSkinJoints))
            throw ModelError(file + ": skin '" + s.name + "' has " + std::to_string(skin.joints.size()) +
                             " joints, more than the engine's bone limit of " + std::to_string(kMaxSkinJoints));
        for (int j : skin.joints) {
            if (j < 0 || static_cast<size_t>(j) >= model_.nodes.size())
                throw ModelError(file + ": skin '" + s.name + "' names joint node " + std::to_string(j) + ", which does not exist");
            s.joints.push_back(j);
            // The names are what BindSkinToRig later matches against the bones of a rig.
            s.jointNames.push_back(model_.nodes[static_cast<size_t>(j)].name);
        }
        // The skeleton node is optional, so a bad index leaves the default and is not treated as a
        // fault.
        if (skin.skeleton >= 0 && static_cast<size_t>(skin.skeleton) < model_.nodes.size()) s.skeleton = skin.skeleton;
        // glTF defines missing inverse bind matrices as identity.
        s.inverseBind.assign(s.joints.size(), Matrix4x4::Identity());
        if (skin.inverseBindMatrices >= 0) {
            const auto v = read_.Floats(skin.inverseBindMatrices, 16, "inverse bind matrices", kMaxSkinJoints);
            // Too few matrices would leave joints without one; spare ones are accepted and
            // ignored.
            if (v.size() / 16 < s.joints.size())
                throw ModelError(file + ": skin '" + s.name + "' has fewer inverse bind matrices than joints");
            for (size_t j = 0; j < s.joints.size(); ++j) {
                Matrix4x4 m;
                // Sixteen floats per joint, column by column: joint 1 uses values 16 to 31, and
                // its translation is at 28 to 30.
                for (int c = 0; c < 4; ++c)
                    for (int r = 0; r < 4; ++r) m.m[c][r] = v[j * 16 + static_cast<size_t>(c * 4 + r)];
                // The inverse of a mirrored matrix is the mirrored inverse, so the stored inverse
                // can be converted directly and still matches the mirrored vertices.
                s.inverseBind[j] = MirrorX(m);
            }
        }
        return s;
    }

    // Each channel moves one property of one node and is stored with its own copy of the key
    // times, even where the file shares a sampler between channels.
    ModelAnimation Animation(const tinygltf::Animation& anim, size_t index) {
        const std::string& file = model_.file;
        ModelAnimation a;
        a.name = anim.name.empty() ? "animation " + std::to_string(index) : anim.name;
        for (const auto& ch : anim.channels) {
            // A channel without a sampler makes the file unusable, while one without a valid node
            // just has nothing to move and is skipped.
            if (ch.sampler < 0 || static_cast<size_t>(ch.sampler) >= anim.samplers.size())
                throw ModelError(file + ": animation '" + a.name + "' has a channel without a sampler");
            if (ch.target_node < 0 || static_cast<size_t>(ch.target_node) >= model_.nodes.size()) continue;
            ModelAnimationChannel c;
            c.node = ch.target_node;
            int comps;
            if (ch.target_path == "translation") c.path = ModelAnimationChannel::Path::Translation, comps = 3;
            else if (ch.target_path == "rotation") c.path = ModelAnimationChannel::Path::Rotation, comps = 4;
            else if (ch.target_path == "scale") c.path = ModelAnimationChannel::Path::Scale, comps = 3;
            else continue;  // morph weights are not used
            const auto& smp = anim.samplers[static_cast<size_t>(ch.sampler)];
            // An unknown word counts as linear, which is glTF's default.
            c.interpolation = smp.interpolation == "STEP"          ? ModelAnimationChannel::Interpolation::Step
                              : smp.interpolation == "CUBICSPLINE" ? ModelAnimationChannel::Interpolation::CubicSpline
                                                                   : ModelAnimationChannel::Interpolation::Linear;
            c.times = read_.Floats(smp.input, 1, "animation times", limits_.maxVertices);
            // Three times the key limit, because cubic spline keys store an incoming tangent, a
            // value and an outgoing tangent each.
            const auto v = read_.Floats(smp.output, comps, "animation values", limits_.maxVertices * 3);
            const size_t perKey = c.interpolation == ModelAnimationChannel::Interpolation::CubicSpline ? 3 : 1;
            // For 10 cubic spline rotation keys there must be 120 floats: 120 / 4 = 30 values,
            // which equals 10 * 3. Linear or step keys need 40 floats. Code that plays the channel
            // can then index values from the key number.
            if (v.size() / static_cast<size_t>(comps) != c.times.size() * perKey)
                throw ModelError(file + ": animation '" + a.name + "' has keys and values of different lengths");
            // Each value goes into a Vector4, with w left at 0 for three-component paths. Cubic
            // spline tangents get the same sign changes as the values, which is right because
            // mirroring is linear.
            for (size_t k = 0; k < v.size(); k += static_cast<size_t>(comps)) {
                Vector4 val{v[k], v[k + 1], v[k + 2], comps == 4 ? v[k + 3] : 0.0f};
                if (c.path == ModelAnimationChannel::Path::Translation) val.x = -val.x;
                if (c.path == ModelAnimationChannel::Path::Rotation) val.y = -val.y, val.z = -val.z;
                c.values.push_back(val);
            }
            // The last key is taken as the latest, as glTF requires ascending times. The longest
            // channel sets the length.
            if (!c.times.empty()) a.length = std::max(a.length, c.times.back());
            a.channels.push_back(std::move(c));
        }
        return a;
    }

    // The three references belong to the caller and have to outlive the builder; LoadBytes uses it
    // as a temporary within one statement.
    const tinygltf::Model& gltf_;
    Model& model_;
    const ModelLimits& limits_;
    AccessorReader read_;
};

}  // namespace

// Names need not be unique: the first match in file order wins, and -1 means there is none.
int Model::FindNode(std::string_view name) const {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name) return static_cast<int>(i);
    return -1;
}

// Walks up the parents and puts each name in front, giving for example "Root/Hips/Spine". An index
// outside the list gives an empty string. The loop ends only because the parent links contain no
// cycle.
std::string Model::NodePath(int node) const {
    std::string path;
    for (int n = node; n >= 0 && static_cast<size_t>(n) < nodes.size(); n = nodes[static_cast<size_t>(n)].parent)
        path = nodes[static_cast<size_t>(n)].name + (path.empty() ? "" : "/") + path;
    return path;
}

// Builds the full path of one node after another until one matches, so the cost grows with nodes
// times depth; keep the result instead of asking every frame. The path has to start at a root.
int Model::FindNodePath(std::string_view path) const {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (NodePath(static_cast<int>(i)) == path) return static_cast<int>(i);
    return -1;
}

int Model::FindAnimation(std::string_view name) const {
    for (size_t i = 0; i < animations.size(); ++i)
        if (animations[i].name == name) return static_cast<int>(i);
    return -1;
}

// Counts what is drawn, not what is stored: a mesh placed by two nodes counts twice and an
// unplaced mesh not at all.
size_t Model::TriangleCount() const {
    size_t n = 0;
    for (const ModelNode& node : nodes)
        if (node.mesh >= 0)
            for (const ModelPrimitive& p : meshes[static_cast<size_t>(node.mesh)].primitives) n += p.triangleCount();
    return n;
}

// Multiplies each parent on the left while walking up, so a point passes through the node's own
// transform first and the root's last. An invalid index gives identity.
Matrix4x4 Model::NodeMatrix(int node) const {
    Matrix4x4 m = Matrix4x4::Identity();
    for (int n = node; n >= 0 && static_cast<size_t>(n) < nodes.size(); n = nodes[static_cast<size_t>(n)].parent)
        m = nodes[static_cast<size_t>(n)].localMatrix() * m;
    return m;
}

// 0 for a model without textures; checker placeholders count with their 16 pixels.
int Model::LargestTextureSide() const {
    int side = 0;
    for (const ModelTexture& t : textures) side = std::max({side, t.width, t.height});
    return side;
}

std::string Model::ErrorText() const {
    std::string out;
    for (const std::string& e : errors) out += (out.empty() ? "" : "; ") + e;
    return out;
}

// A complete one-node model, so callers can draw and search it like any other. A non-empty `why`
// becomes its only error.
std::shared_ptr<Model> Model::Placeholder(const std::string& name, const std::string& why) {
    auto m = std::make_shared<Model>();
    m->file = name;
    m->placeholder = true;
    if (!why.empty()) m->errors.push_back(why);
    ModelMaterial mat;
    mat.name = "Placeholder";
    mat.baseColor = {1.0f, 0.0f, 1.0f, 1.0f};
    mat.emissive = {0.35f, 0.0f, 0.35f};
    mat.metallic = 0.0f;
    mat.roughness = 0.8f;
    m->materials.push_back(mat);
    ModelPrimitive p;
    p.material = 0;
    // A unit box standing on the ground, 24 vertices so each face has its own normal.
    const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3& nrm : normals) {
        // Any axis not parallel to the normal will do, since the cross product below would
        // otherwise be zero. Faces pointing up or down use X, the others Y.
        const Vector3 u = std::fabs(nrm.y) > 0.5f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
        // The cross product of normal and u gives the face's second axis. For the top face (0, 1,
        // 0), u is (1, 0, 0) and v is (0, 0, -1), so corner (-1, -1) lands at (-0.5, 1, 0.5).
        const Vector3 v{nrm.y * u.z - nrm.z * u.y, nrm.z * u.x - nrm.x * u.z, nrm.x * u.y - nrm.y * u.x};
        // Index of the face's first vertex: 0 for the first face, 4 for the second, and so on up
        // to 20.
        const auto base = static_cast<uint32_t>(p.positions.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (auto& c : corners) {
            p.positions.push_back(Vector3{nrm.x * 0.5f + (u.x * c[0] + v.x * c[1]) * 0.5f,
                                          0.5f + nrm.y * 0.5f + (u.y * c[0] + v.y * c[1]) * 0.5f,
                                          nrm.z * 0.5f + (u.z * c[0] + v.z * c[1]) * 0.5f});
            p.normals.push_back(nrm);
            p.uvs.push_back({(c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f});
        }
        // Wound so the cross product of the edges points out (clockwise seen from outside).
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) p.indices.push_back(base + i);
    }
    // Y runs from 0 to 1, not -0.5 to 0.5, because the box has its base at the origin.
    p.boundsMin = {-0.5f, 0.0f, -0.5f};
    p.boundsMax = {0.5f, 1.0f, 0.5f};
    ModelMesh mesh;
    mesh.name = "Placeholder";
    mesh.primitives.push_back(std::move(p));
    m->meshes.push_back(std::move(mesh));
    ModelNode node;
    node.name = "Placeholder";
    node.mesh = 0;
    m->nodes.push_back(node);
    m->roots.push_back(0);
    return m;
}

namespace {

// Common path for files and memory. The cheap tests of size and header come first, then tinygltf,
// then Builder; a fault reported by one of these stages returns a placeholder with the reason, not
// null.
std::shared_ptr<Model> LoadBytes(const std::vector<uint8_t>& bytes, const std::string& name,
                                 const std::filesystem::path& folder, const ModelLimits& limits) {
    if (bytes.empty()) return Model::Placeholder(name, name + ": the file is empty");
    if (bytes.size() > limits.maxFileBytes)
        return Model::Placeholder(name, name + ": " + std::to_string(bytes.size()) + " bytes, more than the limit of " +
                                            std::to_string(limits.maxFileBytes));
    // The first four bytes tell the binary container from plain JSON text, so the file's extension
    // plays no part.
    const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
    if (binary) {
        if (bytes.size() < 20) return Model::Placeholder(name, name + ": truncated (shorter than a glTF header)");
        uint32_t declared = 0;
        // The four bytes at offset 8 hold the file's total length, and the size test above makes
        // them readable. Comparing here gives a clear message for a half-copied file; extra bytes
        // at the end are let through.
        std::memcpy(&declared, bytes.data() + 8, 4);
        if (declared > bytes.size())
            return Model::Placeholder(name, name + ": truncated (the header says " + std::to_string(declared) +
                                                " bytes, the file has " + std::to_string(bytes.size()) + ")");
    }
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(KeepImageBytes, nullptr);
    // tinygltf gets a pointer to this local through the callbacks, so it has to stay alive until
    // parsing is over.
    FsGuard guard{folder, limits.maxFileBytes};
    loader.SetFsCallbacks({GuardedExists, GuardedExpand, GuardedRead, RefuseWrite, &guard});
    tinygltf::Model gltf;
    std::string err, warn;
    bool ok = false;
    try {
        // The folder is what relative buffer names are resolved against; GuardedRead then checks
        // the result.
        ok = binary ? loader.LoadBinaryFromMemory(&gltf, &err, &warn, bytes.data(), static_cast<unsigned int>(bytes.size()),
                                                  folder.string())
                    : loader.LoadASCIIFromString(&gltf, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<unsigned int>(bytes.size()), folder.string());
    } catch (const std::exception& e) {
        // An exception from the parser is turned into the ordinary failure path, as ok is still
        // false.
        err = e.what();
    }
    if (!ok) {
        while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
        return Model::Placeholder(name, name + ": not a readable glTF file (" + (err.empty() ? "unknown fault" : err) + ")");
    }
    auto model = std::make_shared<Model>();
    model->file = name;
    try {
        // On a ModelError the half-built model is dropped along with any lesser errors it had
        // collected; the placeholder reports just the fault that ended the load.
        Builder(gltf, *model, limits).Build();
    } catch (const ModelError& e) {
        return Model::Placeholder(name, e.what());
    }
    return model;
}

}  // namespace

std::shared_ptr<Model> Model::LoadFromMemory(const std::vector<uint8_t>& bytes, const std::string& name,
                                             const ModelLimits& limits) {
    // With an empty folder InsideFolder refuses everything, so a model from memory has to carry
    // its buffers within itself.
    return LoadBytes(bytes, name, {}, limits);
}

// Finds the file through ContentPath, but names the path as the caller gave it in errors and in
// the model.
std::shared_ptr<Model> Model::Load(const std::string& path, const ModelLimits& limits) {
    const std::filesystem::path full = ContentPath(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(full, ec)) return Placeholder(path, path + ": no such model file");
    const auto size = std::filesystem::file_size(full, ec);
    if (ec) return Placeholder(path, path + ": cannot read (" + ec.message() + ")");
    // LoadBytes makes the same test; doing it here as well avoids reading an oversized file into
    // memory.
    if (size > limits.maxFileBytes)
        return Placeholder(path, path + ": " + std::to_string(size) + " bytes, more than the limit of " +
                                     std::to_string(limits.maxFileBytes));
    std::ifstream in(full, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) return Placeholder(path, path + ": cannot read");
    // The model's own folder is passed on, so buffers beside it or in folders below it can be
    // read.
    return LoadBytes(bytes, path, full.parent_path(), limits);
}

// Lets a skin be moved by a rig's bones in place of the file's own nodes. On success both lists
// run parallel to the skin's joints, and the matrices come from the rig's rest pose, not from the
// file. On failure both are empty and error says why; on success error is left alone.
bool BindSkinToRig(const Model& model, int skin, const RigDefinition& rig, std::vector<Matrix4x4>& inverseBind,
                   std::vector<int>& boneIndex, std::string& error) {
    // Cleared before the first test, so no failure can leave results of an earlier call behind.
    inverseBind.clear();
    boneIndex.clear();
    if (skin < 0 || static_cast<size_t>(skin) >= model.skins.size()) {
        error = model.file + ": has no skin " + std::to_string(skin) + " to bind to rig '" + rig.name + "'";
        return false;
    }
    const ModelSkin& s = model.skins[static_cast<size_t>(skin)];
    if (s.joints.size() > static_cast<size_t>(kMaxSkinJoints)) {
        error = model.file + ": skin '" + s.name + "' has " + std::to_string(s.joints.size()) +
                " joints, more than the bone limit of " + std::to_string(kMaxSkinJoints);
        return false;
    }
    // Rest placement of every rig bone in the rig root's space.
    std::vector<Matrix4x4> rest(rig.bones.size());
    for (size_t b = 0; b < rig.bones.size(); ++b) {
        const RigBoneDef& def = rig.bones[b];
        const Matrix4x4 local = Matrix4x4::TRS(def.position, def.rotation, Vector3{1, 1, 1});
        // One pass is enough when parents are listed before their children, because the parent's
        // entry is then finished. A bone whose parent comes later, or does not exist, is placed as
        // if it had none.
        rest[b] = def.parent >= 0 && static_cast<size_t>(def.parent) < b ? rest[static_cast<size_t>(def.parent)] * local : local;
    }
    std::string missing;
    for (const std::string& name : s.jointNames) {
        const int b = rig.FindBone(name);
        // The loop goes on after a miss so that the message can list all the missing joints at
        // once.
        if (b < 0) missing += (missing.empty() ? "" : ", ") + name;
        boneIndex.push_back(b);
        // Takes a vertex from the rest pose into the bone's own space, so a bone still in its rest
        // pose leaves the vertex where it was. The identity for a missing bone only keeps the
        // lists aligned until they are cleared below.
        inverseBind.push_back(b >= 0 ? rest[static_cast<size_t>(b)].inverse() : Matrix4x4::Identity());
    }
    if (!missing.empty()) {
        error = model.file + ": skin '" + s.name + "' has joints that rig '" + rig.name + "' does not have: " + missing;
        inverseBind.clear();
        boneIndex.clear();
        return false;
    }
    return true;
}

// Scenes and templates name models as assets; a bad file logs its error and loads as the
// placeholder, so the scene still opens.
[[maybe_unused]] static const bool kModelLoader =
    RegisterAssetLoader<Model>("Model", [](const std::string& path, std::string&) {
        // The loader's error string is left unnamed and unused, because the fault goes to the log
        // and a usable model is returned either way.
        auto m = Model::Load(path);
        if (!m->ok()) Log::Error(m->ErrorText());
        return m;
    });

}  // namespace nw
