#pragma once
// The kind of a weapon component on a held item's model.
#include <cstdint>

namespace nw {

enum class HandEquitTye : int32_t {
    HandGun = 0,  // fires pooled bullets
    Torch = 1,    // holds the torch light
};

}  // namespace nw
