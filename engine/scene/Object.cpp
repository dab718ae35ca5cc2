/*
 * Gives each object a process-wide increasing id, starting at 1, and a handle cleared on
 * destruction.
 */
#include "engine/scene/Object.h"

#include <atomic>

namespace nw {

namespace {
std::atomic<uint64_t> gNextInstanceId{1};
}

Object::Object() : handle_(std::make_shared<ObjectHandle>()), instanceId_(gNextInstanceId++) { handle_->object = this; }

Object::~Object() { handle_->object = nullptr; }

}  // namespace nw
