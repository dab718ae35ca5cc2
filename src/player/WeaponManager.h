#pragma once
// The weapon component on a held item's model: a handgun fires pooled bullets from its muzzle
// point; the torch holds its light, which the HUD's torch button switches.
#include <vector>

#include "engine/render/ParticleEffect.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/Transform.h"
#include "src/player/DamageDealer.h"
#include "src/player/HandEquitTye.h"

namespace nw {

class WeaponManager : public Component {
public:
    HandEquitTye weaponType = HandEquitTye::HandGun;
    Ref<Transform> firePoint;                 // muzzle position; shots go along its forward
    Ref<ParticleEffect> fireMuzzle;
    int poolSize = 0;                         // bullets prepared when the weapon is created
    AssetRef<ObjectTemplate> bulletPrefab;    // carries a DamageDealer
    float bulletSpeed = 20;
    int damage = 10;                          // unused: a bullet deals its own bulletDamage
    std::vector<Ref<DamageDealer>> weaponBullets;  // the pool; grows as needed, never shrinks
    Ref<GameObject> torch;                    // the torch light, optional

    void Fire();
    void SetTorchState(bool state);

    void Awake() override;
    void OnDisable() override;

private:
    DamageDealer* GetBullet();
    DamageDealer* MakeBullet();
};

}  // namespace nw
