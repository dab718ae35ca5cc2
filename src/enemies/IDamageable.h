#pragma once
// Anything the game can hurt: zombies, the dog and the player. Callers use the concrete
// components; the interface only keeps the two operations named the same everywhere.
namespace nw {

class IDamageable {
public:
    virtual ~IDamageable() = default;
    virtual void TakeDamage(int damageCount) = 0;
    virtual void Dead() = 0;
};

}  // namespace nw
