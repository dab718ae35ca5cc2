/*
 * Fires bullets from a reusable pool and switches the torch light. Awake prepares the pool for
 * handguns, and Fire takes an inactive bullet from it, places it and launches it. An inactive
 * object is what marks a bullet as free, so a bullet returns to the pool simply by being
 * deactivated. OnDisable destroys the pool.
 */
#include "src/player/WeaponManager.h"

#include "engine/base/Log.h"
#include "engine/reflect/Register.h"

namespace nw {

NW_REGISTER_ENUM(HandEquitTye, {{"HandGun", HandEquitTye::HandGun}, {"Torch", HandEquitTye::Torch}});

NW_REGISTER_COMPONENT(WeaponManager, Component) {
    using C = WeaponManager;
    t.Field("weaponType", &C::weaponType);
    t.Field("firePoint", &C::firePoint);
    t.Field("fireMuzzle", &C::fireMuzzle);
    t.Field("poolSize", &C::poolSize);
    t.Field("bulletPrefab", &C::bulletPrefab);
    t.Field("bulletSpeed", &C::bulletSpeed);
    t.Field("damage", &C::damage);
    t.Field("weaponBullets", &C::weaponBullets);
    t.Field("torch", &C::torch);
    t.Method("Fire", &C::Fire);
    t.Method("SetTorchState", &C::SetTorchState);
}

void WeaponManager::Awake() {
    if (weaponType != HandEquitTye::HandGun) return;
    for (int i = 0; i < poolSize; ++i) {
        DamageDealer* bullet = MakeBullet();
        if (!bullet) break;  // a broken template fails every time; once is enough
        // Deactivated so that GetBullet sees it as free.
        bullet->gameObject()->SetActive(false);
    }
}

// Spawns one bullet and adds it to the pool, or returns null with the pool unchanged. The active
// state is left as spawned, which is up to the caller.
DamageDealer* WeaponManager::MakeBullet() {
    if (!bulletPrefab) {
        Log::Error("WeaponManager: bulletPrefab is not set", this);
        return nullptr;
    }
    GameObject* copy = bulletPrefab->Spawn(nullptr);
    if (!copy) return nullptr;  // the spawn has said what was wrong with the template
    auto* bullet = copy->GetComponent<DamageDealer>();
    if (!bullet) {
        Log::Error("WeaponManager: bulletPrefab " + bulletPrefab.path() + " has no DamageDealer", this);
        // Without this the useless copy would stay in the scene, since nothing in the pool refers
        // to it.
        Destroy(copy);
        return nullptr;
    }
    weaponBullets.emplace_back(bullet);
    return bullet;
}

// Returns the first free bullet, skipping entries whose object is gone. With three bullets all
// active, a fourth is made and stays in the pool for later shots.
DamageDealer* WeaponManager::GetBullet() {
    for (const Ref<DamageDealer>& bullet : weaponBullets)
        if (DamageDealer* b = bullet.get(); b && !b->gameObject()->activeSelf()) return b;
    // All in flight (or none yet): the pool grows by one.
    return MakeBullet();
}

void WeaponManager::Fire() {
    if (ParticleEffect* flash = fireMuzzle.get()) flash->Play();
    Transform* muzzle = firePoint.get();
    if (!muzzle) {
        Log::Error("WeaponManager.Fire(): firePoint == null", this);
        return;
    }
    DamageDealer* bullet = GetBullet();
    if (!bullet) return;
    // Placed while still inactive, so a reused bullet does not appear where its last flight ended.
    bullet->transform()->SetPositionAndRotation(muzzle->position(), muzzle->rotation());
    bullet->gameObject()->SetActive(true);
    // Overwritten on each shot, so a reused bullet keeps no speed from its earlier flight.
    if (Rigidbody* body = bullet->bulletRb.get()) body->SetVelocity(muzzle->forward() * bulletSpeed);
}

void WeaponManager::SetTorchState(bool state) {
    if (GameObject* light = torch.get()) light->SetActive(state);
}

// Bullets still in flight are destroyed along with the idle ones. A later Fire on an empty pool
// builds bullets on demand through GetBullet.
void WeaponManager::OnDisable() {
    if (weaponBullets.empty()) return;
    for (const Ref<DamageDealer>& bullet : weaponBullets)
        if (DamageDealer* b = bullet.get()) Destroy(b->gameObject());
    weaponBullets.clear();
}

}  // namespace nw
