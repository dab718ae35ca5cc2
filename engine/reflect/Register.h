#pragma once
// Registration of component types. In a component's .cpp file:
//
//   NW_REGISTER_COMPONENT(DoorOpner, Component) {
//       t.Field("doorAnimDetail", &DoorOpner::doorAnimDetail);
//       t.Method("OpenDoor", &DoorOpner::OpenDoor);
//   }
//
// The name in content files is the class name. Fields are listed in declared order.
#include "engine/reflect/Reflect.h"
#include "engine/scene/GameObject.h"

namespace nw {

template <class T, class Base>
bool RegisterComponentType(const char* name, void (*fill)(TypeBuilder<T>&)) {
    TypeInfo& info = detail::ComponentTypeOf<T>();
    info.name = name;
    info.registered = true;
    if constexpr (!std::is_same_v<T, Base>) info.base = &detail::ComponentTypeOf<Base>();
    TypeBuilder<T> b(info);
    fill(b);
    TypeRegistry::Get().Add(&info);
    return true;
}

}  // namespace nw

#define NW_REGISTER_COMPONENT(T, Base)                                                                   \
    static void nw_fill_##T(::nw::TypeBuilder<T>& t);                                                   \
    [[maybe_unused]] static const bool nw_registered_##T = ::nw::RegisterComponentType<T, Base>(#T, &nw_fill_##T); \
    static void nw_fill_##T([[maybe_unused]] ::nw::TypeBuilder<T>& t)
